/*
 * Records, per thread, each step that element and field access take from a value to one of its
 * elements, so the place of a reference argument can be rebuilt afterwards. Recorders and pauses
 * install themselves on construction and restore the previous one on destruction, so they must end
 * in the reverse order of creation. Notes are only taken while the innermost one installed is a
 * recorder.
 */
#include "interpreter/reference_places.h"

namespace {

thread_local CPlaceRecorder* t_placeRecorder = nullptr;

}  // namespace

CPlaceRecorder::CPlaceRecorder() : m_previous(t_placeRecorder) { t_placeRecorder = this; }

CPlaceRecorder::~CPlaceRecorder() { t_placeRecorder = m_previous; }

bool CPlaceRecorder::PlaceOf(const CValue* root, const CValue* target, std::vector<PlaceStep>& steps) const
{
    // The latest note that reached a value is the one the argument took: an
    // index expression evaluated on the way notes its own steps before.
    std::vector<const Note*> chain;
    size_t limit = notes.size();
    // Walks back from target, taking for each value the latest note that reaches it. With notes
    // A→B [i] and B→C [f], PlaceOf(A, C) finds the second note, then the first, and appends i then
    // f.
    for (const CValue* at = target; at != root;) {
        const Note* found = nullptr;
        while (limit > 0 && !found) {
            --limit;
            if (notes[limit].to == at) found = &notes[limit];
        }
        if (!found) return false;
        chain.push_back(found);
        at = found->from;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        steps.insert(steps.end(), (*it)->steps.begin(), (*it)->steps.end());
    return true;
}

CPlaceRecorderPause::CPlaceRecorderPause() : m_paused(t_placeRecorder) { t_placeRecorder = nullptr; }

CPlaceRecorderPause::~CPlaceRecorderPause() { t_placeRecorder = m_paused; }

void NotePlaceElement(const CValue& from, const CValue* ix, int n, const CValue& result)
{
    CPlaceRecorder* r = t_placeRecorder;
    if (!r || !result.IsHandle()) return;
    CPlaceRecorder::Note note{&from, result.HandleTarget(), {}};
    if (LocateElement(from, ix, n, note.to, note.steps)) r->notes.push_back(std::move(note));
}

void NotePlaceField(const CValue& from, const std::string* name, const CValue* to)
{
    CPlaceRecorder* r = t_placeRecorder;
    if (!r || !to) return;
    PlaceStep s;
    s.kind = PlaceStep::FIELD;
    s.field = name;
    r->notes.push_back({&from, to, {s}});
}
