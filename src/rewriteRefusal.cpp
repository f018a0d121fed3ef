#include "rewriteRefusal.h"

#include "declaration.h"

bool refusesRewrite(const StockLoad& load) {
    const bool declaresEntities = load.scan.doctypeBegin != ByteScan::none;
    return load.scan.hidesContentAfterNul || (declaresEntities && load.scan.refersToEntity) ||
           load.losesDeclaration || namesEscapeSequenceEncoding(load.declaration);
}
