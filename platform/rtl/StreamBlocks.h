// The blocks of whole-file memory streams (TMemoryStream of 16 MiB or more). A block of fresh
// pages costs a fault per page on first touch, so each is a mapping of its own, first touched
// on all cores, and kept when freed for the next large stream (up to an eighth of the memory,
// at most 2 GiB). Kept blocks are memory the process can give up at once: the memory status
// counts them as available, and they go back to the system once no large stream has been made
// or freed for the idle delay, as soon as the system's memory is short, and before a new block
// that the system refuses, or that is more than it has available without them. Safe from any
// thread.
#pragma once
#include <cstddef>
#include <functional>

#include "SysTypes.h"

// Bytes held in kept blocks.
UInt64 KeptStreamBytes();
// Gives every kept block back to the system now (also those the idle give-back is busy with).
void GiveBackKeptStreamBlocks();
// How long the streams must be left alone before the kept blocks go back: 3 s, unless a test
// shortens it.
void SetKeptStreamIdleDelay(int Milliseconds);
int KeptStreamIdleDelay();

// Test hook: a new mapping (or a block's growth) of a Length for which Refuse answers true is
// refused as the system refuses one it has no room for (nullptr restores the system's answer).
void RefuseStreamBlocksForTests(std::function<bool(std::size_t Length)> Refuse);

// For TMemoryStream.
namespace kvstream {
constexpr std::size_t kLargeBlock = std::size_t{16} << 20;  // a stream this large gets a block
// Memory plus swap: a request above it can never be met.
Int64 CommitLimit();
// The length of the block for Capacity bytes (whole huge pages).
std::size_t BlockLength(Int64 Capacity);
// Writes a zero into every page of the fresh pages [Begin, End), on all cores.
void TouchPages(Byte* Begin, Byte* End);
// A block of at least Length bytes: a kept one that fits without wasting half of it, else a
// new one when Fresh; nullptr when there is none. Got is the block's real length.
Byte* TakeBlock(std::size_t Length, std::size_t& Got, bool Fresh = true);
// The block at Base of Length bytes moved or grown in place to NewLength bytes, its new pages
// first touched; nullptr when the system refuses it (the block then stays as it was).
Byte* ResizeBlock(Byte* Base, std::size_t Length, std::size_t NewLength);
// A block no stream uses any more: kept, or given back.
void GiveBlock(Byte* Base, std::size_t Length);
}  // namespace kvstream
