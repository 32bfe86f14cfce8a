// Map editor: routines shared by the editor's own files.
#pragma once

namespace vk {

void drawstatusline();   // the panel's status line: erased, then editstatus drawn

}  // namespace vk
