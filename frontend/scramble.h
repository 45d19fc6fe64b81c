// The scrambled script forms VSK01 to VSK05: line 1 the tag, line 2 the check line, then the
// body. Unscramble reads all five forms; ScrambleToVsk05 writes the newest.
//
// The scramble hides a script from a casual look; it is no protection. Its table, offsets and
// masks are plain constants of the program and must never change, or files written before
// can no longer be read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/shell_error_sink.h"
#include "platform/ansi_codec.h"

namespace vesk {

inline constexpr std::array<std::uint16_t, 32> kScrambleTable = {
    23,  181, 7,   142, 66,  219, 38,  97,  250, 12,  131, 74, 203, 55, 166, 29,
    244, 88,  117, 3,   192, 61,  139, 226, 44,  105, 177, 18, 233, 82, 150, 9};
// Subtracted by the character's position in its line plus the line's index, modulo 5.
inline constexpr std::array<std::uint16_t, 5> kScramblePositionOffsets = {31, 7, 113, 59, 86};
// XOR-ed by the line's index modulo 5.
inline constexpr std::array<std::uint16_t, 5> kScrambleLineMasks = {0x2A5, 0x13C, 0x0F1, 0x35E,
                                                                    0x1B7};

inline constexpr std::u16string_view kNewestScrambleTag = u"VSK05";

// The digit n of a tag "VSK0n" (line 1, trimmed); nullopt for any other line. Forms 1 to 5
// are known; any other digit marks a form of a newer program.
std::optional<int> ScrambleFormOfTag(std::u16string_view firstLine);

enum class UnscrambleOutcome {
  NotScrambled,  // plain lines, left as they are
  Restored,      // the lines now hold the plain script
  Refused,       // a newer form or a modified body: reported, the lines stay as they are
};

// Forms 1 to 3 scramble the bytes of the file; fileBytes holds them (without them the lines
// are taken back to bytes through the ANSI code page). Forms 4 and 5 use the lines.
UnscrambleOutcome Unscramble(std::vector<std::u16string>& lines,
                             std::optional<std::string_view> fileBytes,
                             const platform::AnsiCodec& ansi, ShellErrorSink& errors);

// Turns plain lines into the VSK05 form (comments outside TEXTBLOCKs dropped, blanks tidied).
// Lines already tagged are left alone. startDigit 0 to 8 starts the running counter; should
// the body happen to hold an escape form by chance, the next digit is taken. False only when
// no digit gives a form that reads back to the same text.
bool ScrambleToVsk05(std::vector<std::u16string>& lines, int startDigit);

// A start digit drawn at random from 0 to 8.
int RandomStartDigit();

}  // namespace vesk
