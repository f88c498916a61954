#pragma once
// Where a reference argument lies in its variable. While the argument is
// evaluated, element and field access note each step they take from a value
// to one of its elements; the place is then read back from the target up to
// the variable.
#include <string>
#include <vector>

#include "values/value_place.h"

class CPlaceRecorder {
public:
    // Installs itself for this thread until it ends.
    CPlaceRecorder();
    ~CPlaceRecorder();
    CPlaceRecorder(const CPlaceRecorder&) = delete;
    CPlaceRecorder& operator=(const CPlaceRecorder&) = delete;

    // Appends the steps from root down to target; false when the notes do not lead there.
    bool PlaceOf(const CValue* root, const CValue* target, std::vector<PlaceStep>& steps) const;

    struct Note {
        const CValue* from;
        const CValue* to;
        std::vector<PlaceStep> steps;
    };
    std::vector<Note> notes;

private:
    CPlaceRecorder* m_previous;
};

// Nothing is noted while it lives: a call's body runs, and its element
// accesses are not the argument's.
class CPlaceRecorderPause {
public:
    CPlaceRecorderPause();
    ~CPlaceRecorderPause();
    CPlaceRecorderPause(const CPlaceRecorderPause&) = delete;
    CPlaceRecorderPause& operator=(const CPlaceRecorderPause&) = delete;

private:
    CPlaceRecorder* m_paused;
};

// Element access through a handle of from by these indices gave result;
// noted when a recorder listens and result is one element.
void NotePlaceElement(const CValue& from, const CValue* ix, int n, const CValue& result);
// Field access through a handle of from gave the field's value to.
void NotePlaceField(const CValue& from, const std::string* name, const CValue* to);
