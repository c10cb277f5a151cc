// A click on an element that the page may move while the button is held. The engine sends a
// click to the element under the pointer at both the press and the release, or else to their
// common ancestor: when a delivery moves the element away from under a held press (a new row
// changes the height of the list above it), the element hears no click although the user let go
// where they pressed. Here the release counts where the element was when the button went down,
// and also over the element where it is now; a release anywhere else is a press taken back.

// `activate()` runs once for a press on `element` and the release of that press; it decides
// itself whether the element does anything at that moment, as a click listener would.
export function onHeldPress(element, activate) {
  let press = null;
  element.addEventListener('pointerdown', (event) => {
    press = null;
    if (event.button !== 0 || !event.isPrimary) return;
    press = { pointerId: event.pointerId, box: element.getBoundingClientRect() };
  });
  // Heard on the document as it goes down to its target, wherever the release lands.
  document.addEventListener('pointerup', (event) => {
    if (press === null || event.pointerId !== press.pointerId) return;
    const { box } = press;
    press = null;
    if (event.button !== 0) return;
    const wherePressed = event.clientX >= box.left && event.clientX <= box.right &&
      event.clientY >= box.top && event.clientY <= box.bottom;
    if (wherePressed || element.contains(event.target)) activate();
  }, true);
  document.addEventListener('pointercancel', (event) => {
    if (press !== null && event.pointerId === press.pointerId) press = null;
  }, true);
}
