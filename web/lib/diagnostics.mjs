// Diagnostic lines of the pages and the injected scripts: one console line per failure, starting
// with the bracketed tag of its area, for failures that may happen harmlessly (a window command
// of a window that is closing, a setting that could not be saved) but should not go unseen.

// The line for a failure of `what` in `area`: the error's name and message on one line.
export function failureLine(area, what, error) {
  let reason;
  if (error !== null && typeof error === 'object' && typeof error.message === 'string') {
    reason = (typeof error.name === 'string' && error.name !== '' && error.name !== 'Error' ? error.name + ': ' : '') + error.message;
  } else {
    reason = String(error);
  }
  return `[${area}] ${what} failed: ${reason}`.replace(/\s+/g, ' ').trim();
}

// A rejection handler that writes the failure's line and lets the failure go.
export function logFailure(area, what) {
  return (error) => {
    console.warn(failureLine(area, what, error));
  };
}
