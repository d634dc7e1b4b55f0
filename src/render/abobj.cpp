/*
 * Forwards the object to its owner's hook; without an owner, 0.
 */
#include "render/abobj.h"

#include "constructors/view_obj_ctrl.h"

int DS_ABObj::AskOwner() { return owner ? owner->RenderObjectHook(this) : 0; }
