#pragma once

namespace korvane {

/// Adds the interface kit's nibs (its cells and headers) to the app bundle's nibs. Nothing
/// registers itself: AppDelegate::registerWith() calls this before launch (through
/// registerModuleScenes()), and tests that load a kit nib call it first. Calling it again changes
/// nothing.
void registerKitNibs();

}  // namespace korvane
