// A click on an element that the page may move while the button is held. The engine sends a
// click to the element under the pointer at both the press and the release, or else to their
// common ancestor: when a delivery moves the element away from under a held press (a new row
// changes the height of the list above it), the element hears no click although the user let go
// where they pressed. Here the release counts where the element was when the button went down,
// and also over the element where it is now; a release anywhere else is a press taken back.

// `element`: what is pressed; `canStart()`: whether a press on it may start a click now;
// `activate()`: runs once for a press on it and the release of that press.
export function onHeldPress(element, { canStart, activate }) {
  let press = null;
  element.addEventListener('pointerdown', (event) => {
    press = null;
    if (event.button !== 0 || !event.isPrimary || !canStart()) return;
    const box = element.getBoundingClientRect();
    press = { pointerId: event.pointerId, left: box.left, top: box.top, right: box.right, bottom: box.bottom };
  });
  // Heard on the document before any other listener, wherever the release lands.
  document.addEventListener('pointerup', (event) => {
    const pressed = press;
    if (pressed === null || event.pointerId !== pressed.pointerId) return;
    press = null;
    if (event.button !== 0) return;
    const wherePressed = event.clientX >= pressed.left && event.clientX <= pressed.right &&
      event.clientY >= pressed.top && event.clientY <= pressed.bottom;
    if (wherePressed || element.contains(event.target)) activate();
  }, true);
  document.addEventListener('pointercancel', (event) => {
    if (press !== null && event.pointerId === press.pointerId) press = null;
  }, true);
}
