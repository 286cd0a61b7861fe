#include "board_kind.h"

namespace {

constexpr std::uint32_t kTypeVoodoo = 0;
constexpr std::uint32_t kTypeSst96 = 1;
constexpr std::uint32_t kTypeVoodoo2 = 3;
// Voodoo2's runtime reports type 0 unless asked for its own type, with
// 0x80 or 0x100 (one or two texel units) added to its revision.
constexpr std::uint32_t kVoodoo2RevisionFlags = 0x80;

}  // namespace

BoardKind boardKindOf(const HardwareQuery& query, std::uint32_t board)
{
    std::uint32_t boardCount = query.words[0];
    if (board >= boardCount || board >= static_cast<std::uint32_t>(kQueryBoards)) {
        return BoardKind::None;
    }
    const std::uint32_t* described = query.words + 1 + board * kQueryWordsPerBoard;
    std::uint32_t type = described[0];
    std::uint32_t fbiRevision = described[2];
    switch (type) {
    case kTypeVoodoo:
        if (fbiRevision >= kVoodoo2RevisionFlags) {
            return BoardKind::Voodoo2;
        }
        return fbiRevision == 1 || fbiRevision == 2 ? BoardKind::VoodooGraphics : BoardKind::None;
    case kTypeSst96:
        return BoardKind::Rush;
    case kTypeVoodoo2:
        return BoardKind::Voodoo2;
    default:
        return BoardKind::None;
    }
}
