#pragma once
// The C library's heap in transparent huge pages for the wallpaper's start. The start allocates a
// few hundred megabytes at once (decoded pictures, the GL driver's textures and render targets):
// faulted in 4 KiB at a time that is a large part of the start (README, Benchmarks), in 2 MiB
// pages a small part of it.

namespace shell {

// Has the allocator serve blocks of up to 32 MiB from its heap and keep the heap when they are
// freed (the player gives the heap back after its first frame and then every half minute),
// grows the heap once by what a start needs and asks the kernel for huge pages there. Nothing
// when the kernel has transparent huge pages off or the C library is not glibc. Call first
// thing, before other threads start.
void UseHugePagesForTheHeap();

// The start is over: the heap's stretch goes back to small pages. Left flagged, the kernel's
// background collapsing would fill every 2 MiB range the running program touches at all, and the
// memory the player gives back would creep back in.
void EndHugePagesForTheHeap();

}  // namespace shell
