// The refusal of a rewrite that would change what the file says.

#include "rewriteRefusal.h"

#include "declaration.h"

bool refusesRewrite(const StockLoad& load) {
    const bool declaresEntities = load.scan.doctypeBegin != ByteScan::none;
    return load.scan.hidesContentAfterNul || load.scan.refersToNoCharacter ||
           (declaresEntities && load.scan.refersToEntity) || load.losesDeclaration ||
           namesEscapeSequenceEncoding(load.declaration);
}
