#pragma once
// A place inside a value: the value object it starts from and the steps
// (matrix cells, string characters, structure fields) down to one value.
// A reference keeps its place instead of the address it found there: a cell
// moves when its matrix grows and is freed when the matrix is replaced, so
// the address is looked up again at every use.
#include <cstdint>
#include <string>
#include <vector>

#include "values/value.h"

struct PlaceStep {
    enum Kind : uint8_t { CELL, CHAR, FIELD };
    Kind kind = CELL;
    int32_t row = 0;  // CELL: 0-based row; CHAR: 0-based character
    int32_t col = 0;  // CELL: 0-based column
    const std::string* field = nullptr;  // FIELD: interned name

    bool operator==(const PlaceStep& o) const
    {
        return kind == o.kind && row == o.row && col == o.col && field == o.field;
    }
};

struct CValuePlace {
    // Where the steps start: the place parent leads to, else root. Both must
    // outlive every use of the place.
    const CValuePlace* parent = nullptr;
    CValue* root = nullptr;
    std::vector<PlaceStep> steps;
};

enum PlaceLookup { PLACE_FOUND, PLACE_GONE, PLACE_NO_MEMORY };

// The value at the place now. PLACE_GONE (at null) when a step leads nowhere
// any more: the matrix lost the cell, the field was removed, the value is of
// another type. PLACE_NO_MEMORY (noted as out of memory) when a packed matrix
// on the way could not be made cells.
PlaceLookup ResolvePlace(const CValuePlace& place, CValue*& at);

// Whether a is b or lies inside it, or the other way round, without being the same place.
bool PlacesNest(const CValuePlace& a, const CValuePlace& b);

// Appends the steps from v to cell, the one element that element access by
// these indices selected in v (GetElement or ReadElement, after it ran);
// false when cell is not that element.
bool LocateElement(const CValue& v, const CValue* ix, int n, const CValue* cell, std::vector<PlaceStep>& steps);
