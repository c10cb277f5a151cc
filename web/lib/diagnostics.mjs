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

// The failure log of a call that a page makes again and again (a poll): `failed` writes a
// failure's line unless it is the line written last, so a failure that lasts leaves one line
// instead of one per call; `recovered`, after a call that succeeded, lets the next failure write
// its line again.
export function pollFailureLog(area, what) {
  let lastLine = null;
  return {
    failed: (error) => {
      const line = failureLine(area, what, error);
      if (line === lastLine) return;
      lastLine = line;
      console.warn(line);
    },
    recovered: () => {
      lastLine = null;
    },
  };
}
