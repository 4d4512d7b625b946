#pragma once
// What a screen reader learns of the platform's own controls beyond Qt's defaults: the picture
// control is an image with its description, the rich-edit control's text is the text it gives
// out, a menu item that opens a submenu says so, and no menu item nor button (push button, check
// box, radio button) acts while a modal window blocks its window. The pane's caret and selection
// moves are not told while it lacks the focus (find selects its hits from its own window).

// Installs the accessibility factories and the filter of updates, before any handler installed
// earlier; needs the application object to exist.
void installAccessibility();
