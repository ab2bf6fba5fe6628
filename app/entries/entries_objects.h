#pragma once
// The entries area's lazily made objects, registered at start-up.
class Registry;

/// Registers FileEntriesApi.
void registerEntriesObjects(Registry &registry);
