#pragma once

// NoHardLinks: while an instance lives, this process makes no hard link: link() and linkat()
// fail with EPERM, as they do on a file system without hard links (FAT and exFAT: USB disks, SD
// cards). The program's own calls reach the stand-ins that no_hard_links.cpp defines in place of
// the C library's, so the code under test runs unchanged; everything else about files is real.
//
// Invariants:
//  1. One instance at a time; any thread may make links while none lives.
//  2. Without an instance the stand-ins pass every call to the kernel as the C library would.

namespace korvane::testing_support {

class NoHardLinks {
 public:
  NoHardLinks();
  ~NoHardLinks();
  NoHardLinks(const NoHardLinks&) = delete;
  NoHardLinks& operator=(const NoHardLinks&) = delete;

  /// Links refused so far.
  int refused() const;
};

}  // namespace korvane::testing_support
