#pragma once

// Accessible interfaces of the program's own widgets: the window lists only the
// controls that are shown, the lamp is an indicator named by its state, and a
// drop-down list is named by what it chooses, its selected item being its value.
// Installed once; later calls do nothing.
void installAccessibility();
