#pragma once

namespace korvane {

/// Adds every screen's scenes and every view's nib (the interface kit's included) to the app
/// bundle's storyboards and nibs. This is the one way scenes and nibs are registered: nothing
/// registers itself from a static initialiser (a static library would drop an object file that
/// nothing else references, and its scene with it). The app delegate calls this as it registers,
/// before launch (AppDelegate::registerWith()); tests that instantiate screens call it first.
/// Calling it again changes nothing.
///
/// A new screen adds its registerScene() (or a view its registerNib()) to this function.
void registerModuleScenes();

}  // namespace korvane
