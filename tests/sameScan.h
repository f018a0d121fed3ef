// Byte scans compared whole, for the tests that find one scan in several ways.

#pragma once

#include "byteScan.h"

// Equality is spelled out member by member, so two values match only when every member named here
// agrees, and inline lets several test sources include the definitions.
inline bool operator==(const DroppedWhitespace& a, const DroppedWhitespace& b) {
    return a.part == b.part && a.beforePart == b.beforePart && a.text == b.text;
}

// A member added to the scan must be added here too, or scans that differ only in it would still
// compare equal.
inline bool operator==(const ByteScan& a, const ByteScan& b) {
    return a.hidesContentAfterNul == b.hidesContentAfterNul &&
           a.refersToWhitespace == b.refersToWhitespace && a.refersToEntity == b.refersToEntity &&
           a.refersToNoCharacter == b.refersToNoCharacter &&
           a.refersToCarriageReturn == b.refersToCarriageReturn &&
           a.mayJoinTexts == b.mayJoinTexts && a.doctypeBegin == b.doctypeBegin &&
           a.doctypeEnd == b.doctypeEnd && a.firstMarkup == b.firstMarkup &&
           a.laterDeclaration == b.laterDeclaration && a.droppedWhitespace == b.droppedWhitespace;
}
