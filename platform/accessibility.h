#pragma once
// What a screen reader learns of the platform's own controls beyond Qt's defaults: the picture
// control is an image with its description, the rich-edit control's text is the text it gives
// out, a menu item that opens a submenu says so, and no menu item nor button (push button, check
// box, radio button) acts while a modal window blocks its window.

// Installs the accessibility factories; needs the application object to exist.
void installAccessibility();
