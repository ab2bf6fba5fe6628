#pragma once

/// How entries reach a destination folder.
enum class EntryMoveType { move, copy };
