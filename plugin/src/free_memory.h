// Gives the allocator's free memory back to the OS. A camera run ends with its threads'
// buffers (ours, the decoder's, the GL driver's) freed but still resident in the allocator's
// arenas; without this, each select/deselect of a camera left the process larger.
#pragma once

namespace nimbra {

void returnFreeMemory();

}  // namespace nimbra
