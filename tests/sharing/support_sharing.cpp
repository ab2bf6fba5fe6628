// The sharing tests drive the drive state over the same rig as the drive tests;
// each area builds its own helpers, so the rig is compiled into this area's too.
#include "drive/support_drive.cpp"
