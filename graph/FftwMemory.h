// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// FFTW's buffers and plans owned the C++ way, for the spectra of this
// library: a buffer aligned as FFTW wants it, freed with fftw_free, and a
// plan destroyed under the planner lock (FFTW plans on one thread at a time).
#include "graph/Analysis.h"

#include <fftw3.h>

#include <memory>
#include <mutex>
#include <new>
#include <type_traits>

namespace zelt {

struct FftwFree {
    void operator()(void* p) const { fftw_free(p); }
};
template <typename T>
using FftwBuffer = std::unique_ptr<T[], FftwFree>;

// count elements of T; throws std::bad_alloc when FFTW has no memory.
template <typename T>
FftwBuffer<T> fftwAlloc(std::size_t count)
{
    FftwBuffer<T> buffer(static_cast<T*>(fftw_malloc(sizeof(T) * count)));
    if (!buffer)
        throw std::bad_alloc();
    return buffer;
}

struct FftwPlanDestroy {
    void operator()(fftw_plan p) const
    {
        std::lock_guard<std::mutex> lock(fftwPlannerMutex());
        fftw_destroy_plan(p);
    }
};
using FftwPlan = std::unique_ptr<std::remove_pointer_t<fftw_plan>, FftwPlanDestroy>;

inline constexpr double kPi = 3.14159265358979323846;

}  // namespace zelt
