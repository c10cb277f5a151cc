// Settings saves whose answers may come back in any order. Each save carries every value the user
// has set, so the latest save started decides: only its answer shows whether the settings were
// saved, and an earlier save's answer that comes later changes nothing that shows.

// A function that starts and follows one save: `track(start)` calls `start` and answers a promise
// that settles as the save does (a `start` that throws is a save that failed); when the save is
// still the latest one started, `showFailed` is told first whether it failed (true) or succeeded
// (false).
export function latestSaveTracker(showFailed) {
  let savesMade = 0;
  return function track(start) {
    const number = ++savesMade;
    let save;
    try {
      save = Promise.resolve(start());
    } catch (error) {
      save = Promise.reject(error);
    }
    return save.then((answer) => {
      if (number === savesMade) showFailed(false);
      return answer;
    }, (error) => {
      if (number === savesMade) showFailed(true);
      throw error;
    });
  };
}
