#include "ide/run/program_loader.h"

#include <algorithm>
#include <istream>
#include <mutex>
#include <streambuf>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "values/edit_text.h"

namespace {

// Loaders translate one after another: translations share the label list and
// the lazily translated library functions.
std::mutex g_translating;
// GUI thread only.
std::vector<CProgramLoader*> g_loaders;

}  // namespace

CProgramLoader::CProgramLoader(CProgram* program, std::string text, std::vector<int> softBreaks)
    : m_program(program), m_text(std::move(text)), m_softBreaks(std::move(softBreaks)),
      m_logicalSize(m_text.size() - m_softBreaks.size())
{
}

std::unique_ptr<CProgramLoader> CProgramLoader::Start(CProgram* program, std::string text, std::vector<int> softBreaks)
{
    std::unique_ptr<CProgramLoader> loader(new CProgramLoader(program, std::move(text), std::move(softBreaks)));
    DWORD id = 0;
    // The translator recurses with the nesting of the text, as a run does.
    loader->m_thread = CreateThread(nullptr, ProgramThreadStackSize(), ThreadProc, loader.get(), 0, &id);
    if (!loader->m_thread) return nullptr;
    g_loaders.push_back(loader.get());
    return loader;
}

CProgramLoader::~CProgramLoader()
{
    Finish();
    std::erase(g_loaders, this);
}

DWORD CProgramLoader::ThreadProc(void* self)
{
    auto* l = static_cast<CProgramLoader*>(self);
    {
        std::lock_guard<std::mutex> g(g_translating);
        // The text as it was written (its lines whole), its places the editor's.
        CEditorTextBuf buf(l->m_text, l->m_softBreaks, &l->m_read);
        std::istream in(&buf);
        l->m_status = l->m_program->Translate(in);
    }
    l->m_done.store(true);
    return 0;
}

int CProgramLoader::Percent() const
{
    if (m_logicalSize == 0) return 100;
    return (int)std::min<size_t>(100, m_read.load(std::memory_order_relaxed) * 100 / m_logicalSize);
}

StatusWord CProgramLoader::Finish()
{
    if (!m_thread) return m_status;
    // The translator reports through the output bar, which it reaches by
    // sending to this thread: serve those while waiting, and keep painting.
    while (IsThreadAlive(m_thread)) {
        HANDLE h = m_thread;
        if (MsgWaitForMultipleObjectsEx(1, &h, INFINITE, QS_SENDMESSAGE | QS_PAINT, MWMO_INPUTAVAILABLE) != WAIT_OBJECT_0 + 1)
            continue;
        MSG msg;
        while (PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessage(&msg);
    }
    CloseHandle(m_thread);
    m_thread = nullptr;
    m_done.load();  // the thread's status is seen after its flag
    return m_status;
}

void CProgramLoader::WaitAll()
{
    for (CProgramLoader* l : std::vector<CProgramLoader*>(g_loaders)) l->Finish();
}

bool ProgramLoading(const CProgram* program)
{
    for (const CProgramLoader* l : g_loaders)
        if (!program || l->Program() == program) return true;
    return false;
}
