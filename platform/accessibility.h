#pragma once
// What a screen reader learns of the platform's own controls beyond Qt's defaults: the picture
// control is an image with its description, and a menu item that opens a submenu says so.

// Installs the accessibility factories; needs the application object to exist.
void installAccessibility();
