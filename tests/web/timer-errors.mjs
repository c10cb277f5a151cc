// Playwright's fake clock calls the page's timer callbacks itself, inside a catch of its own: an
// exception thrown by a callback never reaches the page's error listeners nor the test's
// `pageerror` handler (a paused clock hands it to the test step that runs the clock, a running
// clock logs it in the console). Installed after the clock, this script wraps every timer callback
// so that what it throws is reported as the browser reports an uncaught exception: the page's own
// error listener and `pageerror` see it, and the clock goes on with the next timer, as a real
// browser would.
export const TIMER_ERRORS_SCRIPT = `(${function surface() {
  const wrap = (callback) => (typeof callback !== 'function' ? callback : function timerCallback(...args) {
    try {
      return callback.apply(this, args);
    } catch (error) {
      reportError(error);
      return undefined;
    }
  });
  for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame', 'requestIdleCallback']) {
    const faked = window[name];
    if (typeof faked !== 'function') continue;
    window[name] = function schedule(callback, ...rest) {
      return faked.call(this, wrap(callback), ...rest);
    };
  }
}})();`;

// Call right after page.clock.install or page.clock.pauseAt: init scripts run in the order they were added.
export function surfaceTimerErrors(page) {
  return page.addInitScript(TIMER_ERRORS_SCRIPT);
}
