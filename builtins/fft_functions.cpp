#include "builtins/fft_functions.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "interpreter/expr_tree.h"
#include "interpreter/func_records.h"
#include "values/matrix_conversions.h"
#include "values/number_blocks.h"
#include "values/numeric_matrix.h"
#include "values/output_stream.h"
#include "values/path_text.h"
#include "values/real_cells.h"
#include "values/stop_probe.h"
#include "values/stoppable_call.h"
#include "values/value_matrix.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// ---- FFTW binding: five entries, resolved once and kept for the process ----

typedef void* FftwPlan;
typedef void* (*FftwMalloc)(size_t);
typedef void (*FftwFree)(void*);
typedef FftwPlan (*FftwPlanDft1d)(int n, Complex* in, Complex* out, int sign, unsigned flags);
typedef void (*FftwExecute)(FftwPlan);
typedef void (*FftwExecuteDft)(FftwPlan, Complex* in, Complex* out);
typedef void (*FftwDestroyPlan)(FftwPlan);
typedef int (*FftwAlignmentOf)(double*);

constexpr int kFftwForward = -1;
constexpr int kFftwBackward = 1;
constexpr unsigned kFftwEstimate = 1u << 6;  // no measuring; planning leaves the input alone

struct FftwBinding {
    bool loaded = false;
    FftwMalloc malloc = nullptr;
    FftwFree free = nullptr;
    FftwPlanDft1d planDft1d = nullptr;
    FftwExecute execute = nullptr;
    FftwDestroyPlan destroyPlan = nullptr;
    FftwAlignmentOf alignmentOf = nullptr;  // optional: older libraries lack it
    FftwExecuteDft executeDft = nullptr;    // optional: without it plans are not kept
};
FftwBinding g_fftw;
bool g_loadingDisabled = false;

const char kFftwSite[] = "https://www.fftw.org/download.html";

bool Resolve(void* lib, FftwBinding& b)
{
    b.malloc = reinterpret_cast<FftwMalloc>(dlsym(lib, "fftw_malloc"));
    b.free = reinterpret_cast<FftwFree>(dlsym(lib, "fftw_free"));
    b.planDft1d = reinterpret_cast<FftwPlanDft1d>(dlsym(lib, "fftw_plan_dft_1d"));
    b.execute = reinterpret_cast<FftwExecute>(dlsym(lib, "fftw_execute"));
    b.destroyPlan = reinterpret_cast<FftwDestroyPlan>(dlsym(lib, "fftw_destroy_plan"));
    b.alignmentOf = reinterpret_cast<FftwAlignmentOf>(dlsym(lib, "fftw_alignment_of"));
    b.executeDft = reinterpret_cast<FftwExecuteDft>(dlsym(lib, "fftw_execute_dft"));
    return b.malloc && b.free && b.planDft1d && b.execute && b.destroyPlan;
}

// Lowest m bits of i in reverse order.
int ReverseBits(int i, int m)
{
    int r = 0;
    for (int b = 0; b < m; b++)
        if (i & (1 << b)) r |= 1 << (m - 1 - b);
    return r;
}

}  // namespace

std::string FftwLibraryPath()
{
    std::string program = GetModuleFilePath();
    size_t slash = program.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
    return folder + "lib/libfftw3.so.3";
}

void SetFftwLoadingDisabled(bool disabled) { g_loadingDisabled = disabled; }

bool LoadFftwLibrary()
{
    if (g_fftw.loaded && !g_loadingDisabled) return true;
    std::string path = FftwLibraryPath();
    if (!g_loadingDisabled) {
        // A library that loads but lacks an entry stays loaded; the next call tries again.
        void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        FftwBinding b;
        if (lib && Resolve(lib, b)) {
            b.loaded = true;
            g_fftw = b;
            return true;
        }
        lib = dlopen("libfftw3.so.3", RTLD_NOW | RTLD_LOCAL);
        if (lib && Resolve(lib, b)) {
            b.loaded = true;
            g_fftw = b;
            return true;
        }
        g_fftw.loaded = false;
    }
    ReportError() << "Failed to load dynamic link library " << path << ". Please download this library from "
                  << kFftwSite;
    return false;
}

namespace {

// e^(-+2 pi i k / L). At quarter and half turns cos and sin are exactly 0 or
// +-1, where the library's cos(pi/2) is 6e-17: a constant row transforms to
// exact zeros beside its sum.
Complex Twiddle(int k, int L, bool inverse)
{
    if ((4 * (int64_t)k) % L == 0) {
        // The forward quarters 0, 1, 2, 3 of a turn; the inverse turns the other way.
        static const Complex kQuarters[4] = {Complex(1, 0), Complex(0, -1), Complex(-1, 0), Complex(0, 1)};
        const int q = (int)(4 * (int64_t)k / L) % 4;
        return kQuarters[inverse ? (4 - q) % 4 : q];
    }
    const double theta = k * (inverse ? kTwoPi : -kTwoPi) / L;
    return Complex(std::cos(theta), std::sin(theta));
}

}  // namespace

int Radix2Transform(const Complex* x, int n, Complex* y, bool inverse)
{
    int m = 0;
    while ((n >> (m + 1)) > 0) m++;
    n = 1 << m;
    if (m == 0) {
        y[0] = x[0];
        return 1;
    }
    std::vector<Complex> A(n), B(n);
    const double scale = inverse ? 0.5 : 1.0;
    for (int i = 0; i < n; i++) {
        if ((i & 0xFFFF) == 0xFFFF && ThreadStopRequested()) return 0;
        const Complex& p = x[ReverseBits(i & ~1, m)];
        const Complex& q = x[ReverseBits(i | 1, m)];
        Complex v = p;
        if (i & 1)
            v -= q;
        else
            v += q;
        A[i] = Complex(v.re * scale, v.im * scale);
    }
    for (int s = 1; s < m; s++) {
        // A pass is about 2n cell operations: Stop is seen between two long ones.
        if (n > (int)kCellStopBlock && ThreadStopRequested()) return 0;
        const int h = 1 << s, L = 2 * h;
        for (int k = 0; k < L; k++) B[k] = Twiddle(k, L, inverse);
        const Complex* src = (s & 1) ? A.data() : y;
        Complex* dst = (s & 1) ? y : A.data();
        for (int i = 0; i < n; i++) {
            Complex t;
            ComplexProduct(t, B[i % L], src[i | h]);
            t += src[i & ~h];
            dst[i] = Complex(t.re * scale, t.im * scale);
        }
    }
    if (m & 1)
        for (int i = 0; i < n; i++) y[i] = A[i];
    return n;
}

namespace {

StatusWord Fft2nHandler(CValue** args, int count, CValue* out, bool inverse)
{
    const CValue* x = count > 0 ? args[0] : nullptr;
    if (!x || x->Type() != VT_MATRIX || x->Matrix().Cols() < 2) {
        ReportError() << "First argument must be a vector";
        return ERR_INTERNAL;
    }
    CComplexMatrix X;
    if (!ValueToComplexMatrix(x->Matrix(), X)) {
        ReportError() << "Matrix elements must be a complex numbers";
        return ERR_INTERNAL;
    }
    const int n = X.Cols();
    CComplexMatrix Y(1, n);
    const int done = Radix2Transform(X.Row(0), n, Y.Row(0), inverse);
    if (done == 0) return ERR_STOPPED;
    if (done != n) {
        ReportWarning() << "Vector length must be a multiply by 2^n";
        // A warning does not fail the call.
        GetOutputStream()->ForgetCurrent();
    }
    out->Clear();
    ComplexMatrixToValue(Y, out->MakeMatrix(0, 0));
    return 0;
}

// Plans made once per length and direction, for arrays aligned as FFTW's own
// (the alignment picks the kernels, so every transform of a length runs the
// same ones: the same bits as a plan made for the call). The planner is not
// reentrant: plans are made under the lock; executing one is safe anywhere.
struct CKeptPlan {
    int n;
    int sign;
    FftwPlan plan;
};
// A plain array: the plans live as long as the process (nothing ends them
// while another thread could still be running one).
constexpr int kKeptPlans = 32;
std::mutex g_planLock;
CKeptPlan g_plans[kKeptPlans];
int g_planCount = 0;

bool AlignedForFftw(const Complex* p)
{
    return g_fftw.alignmentOf && g_fftw.alignmentOf(reinterpret_cast<double*>(const_cast<Complex*>(p))) == 0;
}

// Transforms the n samples at work in place (aligned): 0, ERR_STOPPED, or -1
// when no plan could be made. A long transform runs where Stop can abandon it
// (the one library call, about 5 n log2 n operations); it then finishes on its
// helper thread in the memory that `keep` holds alive.
double TransformCost(int n) { return 5.0 * n * std::log2((double)n + 1.0); }

int RunTransform(int n, int sign, Complex* work, std::shared_ptr<void> keep)
{
    FftwPlan plan = nullptr;
    bool once = false;  // a plan of this call alone, destroyed after it
    {
        std::lock_guard<std::mutex> lock(g_planLock);
        if (g_fftw.executeDft) {
            for (int i = 0; i < g_planCount && !plan; i++)
                if (g_plans[i].n == n && g_plans[i].sign == sign) plan = g_plans[i].plan;
            if (!plan && g_planCount < kKeptPlans) {
                plan = g_fftw.planDft1d(n, work, work, sign, kFftwEstimate);
                if (!plan) return -1;
                g_plans[g_planCount++] = {n, sign, plan};
            }
        }
        if (!plan) {
            // Beyond the kept plans (or without new-array execution): one for this call.
            plan = g_fftw.planDft1d(n, work, work, sign, kFftwEstimate);
            if (!plan) return -1;
            once = true;
        }
    }
    // A plan of this call goes with the work, run or not.
    std::shared_ptr<void> oncePlan;
    if (once)
        oncePlan = std::shared_ptr<void>(plan, [](void* p) {
            std::lock_guard<std::mutex> lock(g_planLock);  // the planner is not reentrant
            g_fftw.destroyPlan(p);
        });
    const int st = RunStoppable(TransformCost(n), [plan, oncePlan, work, keep = std::move(keep)] {
        if (oncePlan)
            g_fftw.execute(plan);
        else
            g_fftw.executeDft(plan, work, work);
    });
    return st ? ERR_STOPPED : 0;
}

// Whether a transform of n samples runs on this thread (Stop cannot abandon it).
bool TransformRunsHere(int n) { return !StoppableCostWorthAThread(TransformCost(n)); }

// One FFTW transform of n samples read by `at(j)`, in place: once it has
// run, `begin()` readies the result (false: no memory) and `put(j, z)`
// writes sample j, at work + j. The transform works in `into` when given
// (only where it runs here: TransformRunsHere), else in an array of its own.
// Every transform runs in place, so that one length always runs the same kernels.
template <class Get, class Begin, class Put>
StatusWord FftwTransform(int n, bool inverse, Get at, Begin begin, Put put, Complex* into = nullptr)
{
    std::shared_ptr<Complex> own;
    if (!into)
        own.reset(static_cast<Complex*>(g_fftw.malloc(sizeof(Complex) * (size_t)n)), [](Complex* p) {
            if (p) g_fftw.free(p);
        });
    Complex* work = into ? into : own.get();
    if (!work) {
        ReportError() << "Not enough memory";
        return ERR_INTERNAL;
    }
    for (int j = 0; j < n; j++) {
        if ((j & 0xFFFF) == 0xFFFF && ThreadStopRequested()) return ERR_STOPPED;
        const CValue& c = at(j);
        if (c.Type() == VT_REAL)
            work[j] = Complex(c.Real(), 0.0);
        else if (c.Type() == VT_COMPLEX)
            work[j] = c.ComplexRef();
        else {
            ReportError() << "Matrix elements must be a complex numbers";
            return ERR_INTERNAL;
        }
    }
    if (const int st = RunTransform(n, inverse ? kFftwBackward : kFftwForward, work, own); st != 0) {
        if (st > 0) return st;
        ReportError() << "Failed to plan the Fourier transform";
        return ERR_INTERNAL;
    }
    if (!begin()) {
        ReportError() << "Not enough memory";
        return ERR_INTERNAL;
    }
    for (int j = 0; j < n; j++) {
        Complex& v = work[j];
        if (inverse) v = Complex(v.re / n, v.im / n);
        put(j, v);
    }
    return 0;
}

// Payloads of a vector's result in one run that the transform can write into
// directly; null where the run would lead the library to other kernels than
// its own arrays do (another alignment), so that results stay the same.
Complex* PayloadsToTransformInto(const CComplexRun& run)
{
    Complex* p = run.First();
    if (!p || !g_fftw.alignmentOf) return nullptr;
    return g_fftw.alignmentOf(reinterpret_cast<double*>(p)) == 0 ? p : nullptr;
}

// An aligned work array of n samples: a number block, or FFTW's own memory
// where the block's alignment is not FFTW's.
class CFftWork {
public:
    bool Reset(size_t n)
    {
        Release();
        if (m_block.Reset(n) && AlignedForFftw(m_block.get())) return true;
        m_block.Reset(0);
        m_own = static_cast<Complex*>(g_fftw.malloc(sizeof(Complex) * n));
        return m_own != nullptr;
    }
    Complex* get() const { return m_own ? m_own : m_block.get(); }
    ~CFftWork() { Release(); }

private:
    void Release()
    {
        if (m_own) g_fftw.free(m_own);
        m_own = nullptr;
    }
    CNumberArray<Complex> m_block;
    Complex* m_own = nullptr;
};

// Sample j of the n samples of src that one transform reads (the row, or
// column c), into to[j]; false at a cell that is not a number.
bool GatherSamples(const CValueMatrix& src, bool row, int c, int n, Complex* to)
{
    const size_t step = row ? 1 : (size_t)src.Cols();
    const size_t first = row ? 0 : (size_t)c;
    if (const double* p = src.PackedData()) {
        for (int j = 0; j < n; j++) to[j] = Complex(p[first + j * step], 0.0);
        return true;
    }
    if (const double* p = src.PackedRealParts()) {
        for (int j = 0; j < n; j++) to[j] = Complex(p[first + j * step], 0.0);
        return true;
    }
    if (const Complex* p = src.PackedComplex()) {
        for (int j = 0; j < n; j++) to[j] = p[first + j * step];
        return true;
    }
    for (int j = 0; j < n; j++) {
        const CValue& cell = row ? src.Cell(0, j) : src.Cell(j, c);
        if (cell.Type() == VT_REAL)
            to[j] = Complex(cell.Real(), 0.0);
        else if (cell.Type() == VT_COMPLEX)
            to[j] = cell.ComplexRef();
        else
            return false;
    }
    return true;
}

// The transform of a row, or of every column, into a packed Complex result.
// -1 when no packed result can be made (the cell road runs), else the status.
int PackedTransform(const CValueMatrix& src, CValue* out, bool inverse)
{
    const int rows = src.Rows(), cols = src.Cols();
    const bool row = rows == 1;
    const int n = row ? cols : rows;
    if (n < 1) return -1;
    // The result and the work array are shared with a transform that Stop
    // abandons: it finishes in them on its helper thread.
    struct CArrays {
        CValueMatrix result;
        CFftWork own;
    };
    const auto arrays = std::make_shared<CArrays>();
    CValueMatrix& result = arrays->result;
    // A refusal here is left to the cell road, which reports its own.
    const bool noted = TakeOutOfMemory();
    const bool shaped = result.ShapePackedComplex(rows, cols);
    TakeOutOfMemory();
    if (noted) NoteOutOfMemory();
    if (!shaped) return -1;
    Complex* to = result.PackedComplex();
    const int sign = inverse ? kFftwBackward : kFftwForward;
    // A row is transformed where its result stays; each column in a work
    // array, then put in its place.
    Complex* work = row && AlignedForFftw(to) ? to : nullptr;
    if (!work) {
        if (!arrays->own.Reset((size_t)n)) {
            ReportError() << "Not enough memory";
            return ERR_INTERNAL;
        }
        work = arrays->own.get();
    }
    const size_t step = row ? 1 : (size_t)cols;
    for (int c = 0; c < (row ? 1 : cols); c++) {
        // As the cell road, which looks every 65,536 samples: a long row
        // too sees a stop raised before it.
        if ((c > 0 || n > 0xFFFF) && ThreadStopRequested()) return ERR_STOPPED;
        if (!GatherSamples(src, row, c, n, work)) {
            ReportError() << "Matrix elements must be a complex numbers";
            return ERR_INTERNAL;
        }
        if (const int st = RunTransform(n, sign, work, arrays); st != 0) {
            if (st > 0) return st;
            ReportError() << "Failed to plan the Fourier transform";
            return ERR_INTERNAL;
        }
        for (int j = 0; j < n; j++) {
            Complex v = work[j];
            if (inverse) v = Complex(v.re / n, v.im / n);
            to[c + j * step] = v;
        }
    }
    out->Clear();
    out->MakeMatrix(0, 0).Swap(result);
    return 0;
}

StatusWord FftHandler(CValue* x, CValue* out, bool inverse)
{
    if (!LoadFftwLibrary()) return ERR_INTERNAL;
    if (x->Type() != VT_MATRIX) {
        ReportError() << "First argument must be a non-empty matrix";
        return ERR_INTERNAL;
    }
    // The packed road reads the argument before the result replaces anything.
    if (const int st = PackedTransform(x->Matrix(), out, inverse); st >= 0) return st;
    // The argument is only read: it is copied only when clearing the result
    // could take it away (the same value, or a container that may hold it).
    CValueMatrix copy;
    const bool aside = x == out || out->Type() == VT_MATRIX || out->Type() == VT_STRUCT;
    if (aside) copy = x->Matrix();
    const CValueMatrix& src = aside ? copy : x->Matrix();
    const int rows = src.Rows(), cols = src.Cols();
    out->Clear();
    CComplexCells cells;
    if (rows == 1) {
        // A vector's cells are written once, over the cells of a row freed a
        // moment ago where there is one (the previous result, often).
        CValueMatrix& dst = out->MakeMatrix(0, 0);
        CValue* row = nullptr;
        int live = 0;
        CComplexRun run((size_t)cols);
        Complex* into = TransformRunsHere(cols) ? PayloadsToTransformInto(run) : nullptr;
        StatusWord st = FftwTransform(
            cols, inverse, [&](int j) -> const CValue& { return src.Cell(0, j); },
            [&] {
                if (!ShapeOverFreedCells(dst, 1, cols, live)) return false;
                row = dst.Row(0);
                return true;
            },
            [&](int j, Complex& v) {
                CValue& cell = row[j];
                if (j < live) cell.~CValue();
                if (into)
                    CComplexCells::Adopt(cell, &v);  // v is payload j of the run
                else
                    cells.MakeUnset(cell, v);
            },
            into);
        if (into && st == 0) run.Release();
        if (st == 0) NoteResultWithoutHandles(*out);  // Complex cells only
        return st;
    }
    CValueMatrix& dst = out->MakeMatrix(rows, cols);
    for (int c = 0; c < cols; c++) {
        StatusWord st = FftwTransform(
            rows, inverse, [&](int j) -> const CValue& { return src.Cell(j, c); }, [] { return true; },
            [&](int j, Complex& v) {
                CValue& cell = dst.Cell(j, c);
                if (!(cell.IsEmpty() && cells.Make(cell, v))) cell.SetComplex(v);
            });
        if (st) return st;
    }
    return 0;
}

}  // namespace

StatusWord BuiltinFft2n(CValue** args, int count, CValue* out) { return Fft2nHandler(args, count, out, false); }
StatusWord BuiltinIfft2n(CValue** args, int count, CValue* out) { return Fft2nHandler(args, count, out, true); }
StatusWord BuiltinFft(CValue* x, CValue* out) { return FftHandler(x, out, false); }
StatusWord BuiltinIfft(CValue* x, CValue* out) { return FftHandler(x, out, true); }

namespace {
// The transforms only read their argument and keep the result apart from it.
const bool g_readOnlyDeclared = (DeclareReadOnlyArguments(AsFuncHandler(BuiltinFft)),
                                 DeclareReadOnlyArguments(AsFuncHandler(BuiltinIfft)), true);
}  // namespace
