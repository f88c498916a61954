// The floor under inv, eig, svd and det of a real 400 x 400 matrix: the bare
// LAPACK calls on the matrix rand(400, 400) gives a fresh program, with
// their arrays made and their work sizes asked once, outside the timing
// (warm pages). Only the copy of the matrix into the array the routine
// destroys is left out of each timing. Run with OPENBLAS_NUM_THREADS=1 and
// one processor (taskset) to compare with bench/programs/36-41.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "values/lapack.h"
#include "values/lapack_drivers.h"
#include "values/value_matrix.h"

namespace {

constexpr int kN = 400;

// Column-major doubles of the first rand(kN, kN) of a thread, with LAPACK's padding.
const std::vector<double>& Matrix()
{
    static const std::vector<double> a = [] {
        CValueMatrix m;
        std::vector<double> cm((size_t)kN * kN + LapackPadding((size_t)kN * kN, kN), 0.0);
        if (!RandomRealMatrix(m, kN, kN, 1) || !m.PackedData()) return cm;
        const double* rows = m.PackedData();
        for (int i = 0; i < kN; i++)
            for (int j = 0; j < kN; j++) cm[(size_t)j * kN + i] = rows[(size_t)i * kN + j];
        return cm;
    }();
    return a;
}

struct Work {
    std::vector<double> a = Matrix();
    std::vector<int> ipiv = std::vector<int>(kN + LapackPadding(kN)), iwork = ipiv;
    std::vector<double> work, s = std::vector<double>(2 * kN + LapackPadding(2 * kN));
    int n = kN, info = 0;

    void Fresh(benchmark::State& state)
    {
        state.PauseTiming();
        std::memcpy(a.data(), Matrix().data(), (size_t)kN * kN * sizeof(double));
        state.ResumeTiming();
    }
    void Room(double best)
    {
        const size_t lwork = (size_t)best;
        work.assign(lwork + LapackPadding(lwork), 0.0);
    }
};

void CheckInfo(benchmark::State& state, int info)
{
    if (info != 0) state.SkipWithError("LAPACK reported a failure");
}

// dgetrf for det.
void BM_Dgetrf(benchmark::State& state)
{
    Work w;
    for (auto _ : state) {
        w.Fresh(state);
        dgetrf_(&w.n, &w.n, w.a.data(), &w.n, w.ipiv.data(), &w.info);
        benchmark::DoNotOptimize(w.a.data());
    }
    CheckInfo(state, w.info);
}
BENCHMARK(BM_Dgetrf)->Unit(benchmark::kMillisecond);

// dgetrf and dgetri: the inverse.
void BM_DgetrfDgetri(benchmark::State& state)
{
    Work w;
    double best = 0.0;
    int lwork = -1;
    dgetri_(&w.n, w.a.data(), &w.n, w.ipiv.data(), &best, &lwork, &w.info);
    w.Room(best);
    lwork = (int)best;
    for (auto _ : state) {
        w.Fresh(state);
        dgetrf_(&w.n, &w.n, w.a.data(), &w.n, w.ipiv.data(), &w.info);
        dgetri_(&w.n, w.a.data(), &w.n, w.ipiv.data(), w.work.data(), &lwork, &w.info);
        benchmark::DoNotOptimize(w.a.data());
    }
    CheckInfo(state, w.info);
}
BENCHMARK(BM_DgetrfDgetri)->Unit(benchmark::kMillisecond);

// The same with the 1-norm and dgecon's estimate, as inv warns on a near-singular matrix.
void BM_InverseWithCondition(benchmark::State& state)
{
    Work w;
    double best = 0.0, anorm = 0.0, rcond = 0.0;
    int lwork = -1;
    dgetri_(&w.n, w.a.data(), &w.n, w.ipiv.data(), &best, &lwork, &w.info);
    w.Room(best > 4 * kN ? best : 4 * kN);
    lwork = (int)best;
    for (auto _ : state) {
        w.Fresh(state);
        anorm = dlange_("1", &w.n, &w.n, w.a.data(), &w.n, w.work.data(), 1);
        dgetrf_(&w.n, &w.n, w.a.data(), &w.n, w.ipiv.data(), &w.info);
        dgecon_("1", &w.n, w.a.data(), &w.n, &anorm, &rcond, w.work.data(), w.iwork.data(), &w.info, 1);
        dgetri_(&w.n, w.a.data(), &w.n, w.ipiv.data(), w.work.data(), &lwork, &w.info);
        benchmark::DoNotOptimize(w.a.data());
        benchmark::DoNotOptimize(rcond);
    }
    CheckInfo(state, w.info);
}
BENCHMARK(BM_InverseWithCondition)->Unit(benchmark::kMillisecond);

// A routine that takes a work array: its best work size asked once
// (lwork -1), then the call timed on fresh copies of the matrix.
template <class Call>
void TimeWithWork(benchmark::State& state, Work& w, Call call)
{
    double best = 0.0;
    int lwork = -1;
    call(&best, &lwork);
    w.Room(best);
    lwork = (int)best;
    for (auto _ : state) {
        w.Fresh(state);
        call(w.work.data(), &lwork);
    }
    CheckInfo(state, w.info);
}

// dgeev without vectors: the eigenvalues.
void BM_DgeevValues(benchmark::State& state)
{
    Work w;
    double dummy = 0.0;
    int one = 1;
    double* wr = w.s.data();
    double* wi = w.s.data() + kN;
    TimeWithWork(state, w, [&](double* work, int* lwork) {
        dgeev_("N", "N", &w.n, w.a.data(), &w.n, wr, wi, &dummy, &one, &dummy, &one, work, lwork, &w.info, 1, 1);
        benchmark::DoNotOptimize(wr);
    });
}
BENCHMARK(BM_DgeevValues)->Unit(benchmark::kMillisecond);

// dgesvd without vectors: the singular values.
void BM_DgesvdValues(benchmark::State& state)
{
    Work w;
    double dummy = 0.0;
    int one = 1;
    TimeWithWork(state, w, [&](double* work, int* lwork) {
        dgesvd_("N", "N", &w.n, &w.n, w.a.data(), &w.n, w.s.data(), &dummy, &one, &dummy, &one, work, lwork, &w.info,
                1, 1);
        benchmark::DoNotOptimize(w.s.data());
    });
}
BENCHMARK(BM_DgesvdValues)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
