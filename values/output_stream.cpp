/*
 * Composes each report into one shared text buffer under the stream's lock and hands the finished
 * line to a window target or to the stream's own handler. A CMessageWriter calls BeginMessage,
 * which locks the stream and makes a fresh current message, then writes a time stamp, colour and
 * prefix. Its destructor calls Flush, which cuts the line, releases the lock and delivers it, or
 * calls DropCurrent, which throws it away. Thread-local records let a retried statement leave out
 * messages that repeat its earlier attempt. Quiet threads write into a per-thread discard stream
 * instead.
 */
#include "values/output_stream.h"

#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <locale>

#include "platform/user/message.h"
#include "values/stack_guard.h"

// Messages point at these three through m_color without owning them, and the repeat filter
// compares colours by address.
CTextColor RedTextColor(RGB(192, 0, 0));
CTextColor GreenTextColor(RGB(0, 128, 0));
CTextColor GrayTextColor(RGB(128, 128, 128));

void COutputMessage::Free()
{
    // The message owns every attachment, so each is deleted here.
    for (COutputAttribute* a : m_attachments) delete a;
    m_attachments.clear();
    m_text.clear();
}

COutputAttribute* COutputMessage::FindAttachment(int kind) const
{
    // Returns the first match in attachment order and skips null entries.
    for (COutputAttribute* a : m_attachments)
        if (a && a->GetKind() == kind) return a;
    return nullptr;
}

COutputStream::COutputStream(bool timeStamps)
{
    // The classic locale keeps numbers free of grouping separators, whatever the global locale is.
    m_text.imbue(std::locale::classic());
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_terminator[0] = '\r';
    m_terminator[1] = '\n';
    // The null bytes end the terminator string, so writing m_terminator appends just "\r\n".
    m_terminator[2] = m_terminator[3] = 0;
    if (timeStamps) m_flags |= 0x10000;
}

COutputStream::~COutputStream()
{
    // A posted current message belongs to m_posted and is deleted there, so deleting it here too
    // would free it twice.
    if (!m_currentPosted) delete m_current;
    for (COutputMessage* m : m_posted) delete m;
    m_posted.clear();
}

void COutputStream::BeginMessage()
{
    // The lock stays held until Flush or DropCurrent gives it back, so only one thread composes
    // into m_text at a time.
    m_lock.lock();
    if (!(m_flags & 1)) {
        // An empty string stream sets its fail bit on a seek: clear the state first.
        m_text.clear();
        // The buffer is rewound only if something was written, so the next Flush reads this
        // message from the start.
        if (m_text.rdbuf()->in_avail() > 0 || m_text.tellp() > 0) {
            m_text.seekp(0);
            m_text.seekg(0);
        }
        m_text.clear();
    }
    // The previous message, if it was never flushed, is dropped here.
    if (!m_currentPosted) delete m_current;
    // With nothrow this can be null, so Flush, AttachToCurrent and the writer each check for a
    // missing message.
    m_current = new (std::nothrow) COutputMessage();
    m_currentPosted = false;
}

void COutputStream::DropCurrent()
{
    m_text.clear();
    m_text.seekp(0);
    m_text.seekg(0);
    m_text.clear();
    if (!m_currentPosted) delete m_current;
    m_current = nullptr;
    m_currentPosted = false;
    // Releases the lock that BeginMessage took.
    m_lock.unlock();
}

namespace {
struct CommittedMessage {
    std::string text;
    const CTextColor* color = nullptr;
    std::vector<std::string> places;
    bool comparable = true;

    bool operator==(const CommittedMessage& o) const
    {
        // An entry that is not comparable never equals anything, so a message with such an
        // attachment is always written.
        return comparable && o.comparable && text == o.text && color == o.color && places == o.places;
    }
};
// Only the thread's own messages: no lock guards these.
thread_local bool t_recording = false;
thread_local std::vector<CommittedMessage> t_record;
thread_local bool t_filtering = false;
thread_local std::vector<CommittedMessage> t_noted;
thread_local size_t t_nextNoted = 0;

CommittedMessage Describe(const COutputMessage& msg)
{
    CommittedMessage m;
    m.text = msg.m_text;
    m.color = msg.m_color;
    for (const COutputAttribute* a : msg.m_attachments) {
        std::string key = a ? a->SameKey() : std::string();
        // A null attachment or an empty key makes the whole message incomparable.
        if (key.empty()) m.comparable = false;
        m.places.push_back(std::move(key));
    }
    return m;
}
}  // namespace

void RecordThreadMessages(bool on)
{
    t_recording = on;
    t_record.clear();
    EndThreadRepeatFilter();
}

size_t ThreadMessagesRecorded() { return t_record.size(); }

void FilterThreadRepeats(size_t mark)
{
    // A mark past the end of the record leaves nothing noted, which turns filtering off. Example:
    // with 5 recorded and mark 3, the next two messages are checked against record[3] and
    // record[4].
    t_noted.assign(t_record.begin() + (ptrdiff_t)std::min(mark, t_record.size()), t_record.end());
    t_nextNoted = 0;
    t_filtering = !t_noted.empty();
}

void EndThreadRepeatFilter()
{
    t_filtering = false;
    t_noted.clear();
    t_nextNoted = 0;
}

void COutputStream::Flush()
{
    COutputMessage* msg = m_current;
    m_text << m_terminator;
    std::string line;
    // Reads up to '\r' from position 0, for example "Error: x\r\n" gives "Error: x". The following
    // get() consumes the '\n'.
    std::getline(m_text, line, m_terminator[0]);
    if (m_terminator[1] && m_text.good()) m_text.get();
    if (msg) msg->m_text = std::move(line);
    // Only messages sent to the installed stream are recorded, so explicit streams and the discard
    // stream are never filtered.
    if (msg && t_recording && this == GetOutputStream()) {
        CommittedMessage m = Describe(*msg);
        const bool repeats = t_filtering && t_nextNoted < t_noted.size() && m == t_noted[t_nextNoted];
        // Left-out repeats are recorded too, so a later mark covers this attempt as well.
        t_record.push_back(std::move(m));
        if (repeats) {
            // Said by the attempt before: stays current, unshown.
            ++t_nextNoted;
            m_lock.unlock();
            return;
        }
        EndThreadRepeatFilter();
    }
    // From here the record belongs to the posted list, even before it is appended.
    m_currentPosted = true;
    // Only uncoloured messages from threads other than the target's are queued. The window message
    // is posted only until ReleaseQueued resets m_queuedTold.
    if (msg && m_hTarget && m_queuePlain && !msg->m_color && std::this_thread::get_id() != m_targetThread) {
        // A display or a print: listed for the target's next frame, and the
        // writer goes on without waiting for the target's thread.
        m_posted.push_back(msg);
        m_unshown.store(true, std::memory_order_release);
        const bool tell = !m_queuedTold;
        m_queuedTold = true;
        const HWND target = m_hTarget;
        m_lock.unlock();
        if (tell) PostMessage(target, WM_USER + 502, 0, 0);
        return;
    }
    // The lock is given back before the send, because the target's handler calls NoteShown, which
    // takes the lock.
    m_lock.unlock();
    if (!msg) return;
    if (m_hTarget)
        SendMessage(m_hTarget, WM_USER + 501, (WPARAM)msg, 0);
    else
        OnMessage(msg);
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // The stamp is the clear count plus 1 at show time. Example: shown at 2 clears, so the stamp
    // is 3; one more clear makes the count 3, and 3 is not 4, so the message is deleted. An
    // unshown stamp of 0 always gets appended.
    if (msg->m_shownAt && msg->m_shownAt != m_shownClears + 1) {
        // Shown, then cleared away while it was on its way here.
        if (m_current == msg) {
            m_current = nullptr;
            m_currentPosted = false;
        }
        delete msg;
        return;
    }
    m_posted.push_back(msg);
}

void COutputStream::NoteShown(COutputMessage* msg)
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    msg->m_shownAt = m_shownClears + 1;
}

bool COutputStream::ReleaseQueued()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // While messages are still unshown, m_queuedTold stays set and no new post is sent; the target
    // must come back for them.
    if (m_unshown.load(std::memory_order_relaxed)) return false;
    m_queuedTold = false;
    return true;
}

void COutputStream::NoteShownCleared()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    ++m_shownClears;
    // Clear emptied the list before the target emptied its text: a writer
    // back from a showing in between listed a message whose line is gone,
    // and whose id the next shown message takes.
    size_t kept = 0, unshownFrom = m_unshownFrom;
    // Compacts in place and keeps unshown messages in order. Example: [shown, unshown, shown] with
    // m_unshownFrom 2 becomes [unshown] with 1.
    for (size_t i = 0; i < m_posted.size(); ++i) {
        COutputMessage* m = m_posted[i];
        if (!m->m_shownAt) {
            m_posted[kept++] = m;
            continue;
        }
        if (i < m_unshownFrom) --unshownFrom;
        if (m_currentPosted && m_current == m) {
            m_current = nullptr;
            m_currentPosted = false;
        }
        delete m;
    }
    m_posted.resize(kept);
    m_unshownFrom = unshownFrom;
}

void COutputStream::Clear()
{
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        for (COutputMessage* m : m_posted) delete m;
        // Only a posted current message was just deleted; an unposted one still belongs to its
        // writer.
        if (m_currentPosted) m_current = nullptr;
        m_currentPosted = false;
        m_posted.clear();
        m_unshownFrom = 0;
        m_unshown.store(false, std::memory_order_relaxed);
        m_count = 0;
        m_text.clear();
        if (m_text.tellp() > 0) {
            m_text.seekp(0);
            m_text.seekg(0);
        }
        m_text.clear();
    }
    // The target is told outside the lock, for the same reason the send in Flush is.
    if (m_hTarget)
        SendMessage(m_hTarget, WM_USER + 500, 0, 0);
    else
        OnClear();
}

COutputMessage* COutputStream::FindMessage(int id)
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // A linear search by id that returns the first match.
    for (COutputMessage* m : m_posted)
        if (m->m_id == id) return m;
    return nullptr;
}

COutputMessage* COutputStream::CurrentMessage()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_current;
}

void COutputStream::AttachToCurrent(COutputAttribute* attr)
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!m_current) {
        delete attr;
        return;
    }
    m_current->m_attachments.push_back(attr);
    // A current message that is still unposted, such as a left-out repeat, gets no callback.
    if (m_currentPosted) OnLateAttachment(m_current, attr);
}

void COutputStream::ForgetCurrent()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!m_currentPosted) delete m_current;
    m_current = nullptr;
    m_currentPosted = false;
}

size_t COutputStream::PostedCount()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_posted.size();
}

std::vector<std::string> COutputStream::PostedTexts()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    std::vector<std::string> out;
    out.reserve(m_posted.size());
    for (COutputMessage* m : m_posted) out.push_back(m->m_text);
    return out;
}

// ---- the global stream ---------------------------------------------------

namespace {
class CStderrOutputStream : public COutputStream {
public:
    void OnMessage(COutputMessage* msg) override
    {
        std::fwrite(msg->m_text.data(), 1, msg->m_text.size(), stderr);
        std::fputc('\n', stderr);
    }
    void OnClear() override {}
};

COutputStream* DefaultStream()
{
    // Built on first use and never deleted.
    static COutputStream* s = new CStderrOutputStream();
    return s;
}

std::atomic<COutputStream*> g_stream{nullptr};
}  // namespace

COutputStream* GetOutputStream()
{
    // The acquire load pairs with the release store in SetOutputStream.
    COutputStream* s = g_stream.load(std::memory_order_acquire);
    return s ? s : DefaultStream();
}

void SetOutputStream(COutputStream* stream) { g_stream.store(stream, std::memory_order_release); }

std::string GetTimeStampText()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm lt;
    localtime_r(&tv.tv_sec, &lt);
    char buf[32];
    // Example: 9:05:03 with 42517 microseconds gives "09:05:03.042".
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%03u", (unsigned)lt.tm_hour, (unsigned)lt.tm_min,
                  (unsigned)lt.tm_sec, (unsigned)(tv.tv_usec / 1000));
    return buf;
}

std::string FormatTimeStampPrefix() { return "[" + GetTimeStampText() + "] "; }

// ---- quiet messages --------------------------------------------------------

namespace {
// A counter rather than a flag, so nested CQuietMessages scopes keep the thread quiet until the
// outermost one ends.
thread_local int g_quietDepth = 0;
thread_local unsigned long g_errorsComposed = 0;

// Takes the messages of a quiet thread; one per thread, emptied after each.
class CDiscardStream : public COutputStream {
public:
    void OnMessage(COutputMessage*) override {}
    void OnClear() override {}
};

COutputStream* DiscardStream()
{
    // One per thread, so quiet threads never contend for a shared lock or text buffer.
    thread_local CDiscardStream s;
    return &s;
}
}  // namespace

CQuietMessages::CQuietMessages() { ++g_quietDepth; }
CQuietMessages::~CQuietMessages() { --g_quietDepth; }
bool MessagesAreQuiet() { return g_quietDepth > 0; }
unsigned long ErrorsComposedOnThread() { return g_errorsComposed; }

// ---- writer --------------------------------------------------------------

CMessageWriter::CMessageWriter(MessageKind kind, COutputStream* stream)
    : m_stream(g_quietDepth > 0 || (kind == MSG_ERROR && NestingTooDeepNoted()) ? DiscardStream()
               : stream                                                        ? stream
                                                                               : GetOutputStream())
{
    // Locks the chosen stream until the destructor runs.
    m_stream->BeginMessage();
    std::ostream& os = m_stream->Stream();
    if (m_stream->TimeStamps()) os << FormatTimeStampPrefix();
    COutputMessage* msg = m_stream->CurrentMessage();
    switch (kind) {
    case MSG_ERROR:
        // Counted before any posting, so errors sent to the discard stream still count.
        ++g_errorsComposed;
        if (msg) msg->m_color = &RedTextColor;
        os << "Error: ";
        break;
    case MSG_WARNING:
        if (msg) msg->m_color = &GreenTextColor;
        os << "Warning: ";
        break;
    case MSG_INFO:
        if (msg) msg->m_color = &GrayTextColor;
        os << "Information: ";
        break;
    case MSG_PLAIN: break;
    }
}

CMessageWriter::~CMessageWriter()
{
    if (m_dropped)
        m_stream->DropCurrent();
    else
        m_stream->Flush();
    // Flush appends discarded messages to the posted list, and this clear deletes them so the list
    // does not grow.
    if (m_stream == DiscardStream()) m_stream->Clear();
}
