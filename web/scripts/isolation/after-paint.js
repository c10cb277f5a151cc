// Work of the card's that reads the page's layout, done in a task of its own right after a paint of
// the page. Reading a box or what lies under a point brings the engine's style and layout of the
// whole page up to date first: after the page drew its list anew, that is tens of milliseconds that
// the next paint does anyway, and does again once the card or the page changed something after the
// read. Right after a paint they are up to date, and the read costs what it reads.
//
// A commentary list that changed after the paint, or that comes into the card's layout a slice at a
// time (row-intake.js), is laid out again before the next: the work waits for a paint after which
// the list stayed as it was, for at most QUIET_PAINTS_MOST paints (a page that changes its list with
// every frame gets the work done all the same).
import { intakeRunning } from './row-intake.js';
import { watchedVersion } from './rows.js';

const QUIET_PAINTS_MOST = 30;

// Runs `work` in a task right after a paint after which the list stayed as it was.
export function afterQuietPaint(work) {
  let waited = 0;
  let listAtPaint = -1;
  function afterPaintTask() {
    if ((intakeRunning() || watchedVersion() !== listAtPaint) && waited < QUIET_PAINTS_MOST) {
      waited += 1;
      requestAnimationFrame(afterPaint);
      return;
    }
    work();
  }
  // A frame callback runs before the frame's style, layout and paint; a task it sets runs after them.
  function afterPaint() {
    listAtPaint = watchedVersion();
    setTimeout(afterPaintTask, 0);
  }
  requestAnimationFrame(afterPaint);
}
