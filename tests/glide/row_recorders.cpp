#include "row_recorders.h"

#include <cstring>
#include <type_traits>
#include <utility>

std::vector<ReceivedCall> receivedCalls;
std::uint32_t recorderResult;

namespace {

template <std::size_t>
using ArgumentWord = std::uint32_t;

template <ResultKind Kind>
using RecorderResult = std::conditional_t<Kind == ResultKind::Float, float, std::uint32_t>;

template <typename Result>
Result resultFromBits(std::uint32_t bits)
{
    Result result;
    static_assert(sizeof result == sizeof bits, "results are one word");
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

template <int Index, ResultKind Kind, typename Words>
struct RowRecorder;

// The compiler writes the "ret 4N" of each recorder from its parameter list,
// so the recorders pop exactly what a runtime entry of the row would.
template <int Index, ResultKind Kind, std::size_t... I>
struct RowRecorder<Index, Kind, std::index_sequence<I...>> {
    static RecorderResult<Kind> __stdcall receive(ArgumentWord<I>... words)
    {
        receivedCalls.push_back(ReceivedCall{Index, static_cast<int>(sizeof...(I)), {words...}});
        return resultFromBits<RecorderResult<Kind>>(recorderResult);
    }
};

}  // namespace

const void* const kRowRecorders[kEntryCount] = {
#define GLIDE_ENTRY(position, name, bytes, kind, handling) \
    reinterpret_cast<const void*>(                          \
        &RowRecorder<(position) - 1, ResultKind::kind, std::make_index_sequence<(bytes) / 4>>::receive),
#include "entry_list.inc"
#undef GLIDE_ENTRY
};
