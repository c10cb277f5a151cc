// The saved state and the start-up update check.
import { logFailure } from '../../lib/diagnostics.mjs';
import { LOGIN_TRANSLATIONS, nonEmptyText, pickLanguage } from '../../lib/signin-rules.mjs';
import {
  applyLoginTranslations, byId, invoke, markLanguage, passwordInput, setLoginStatus, setStartupUpdateTried,
  setUpdating, signin, usernameInput,
} from './state.js';

export async function loadSavedState() {
  let settings = null;
  let settingsRead = false;
  try {
    settings = await invoke('get_app_cache');
    settingsRead = true;
  } catch (error) {
    logFailure('signin', 'reading the settings')(error);  // English texts below
  }
  let saved = null;
  try {
    saved = await invoke('get_saved_login');
  } catch (error) {
    logFailure('signin', 'reading the saved sign-in')(error);  // the form starts empty
  }
  if (saved && typeof saved === 'object') {
    if (nonEmptyText(saved.username)) usernameInput.value = saved.username;
    if (nonEmptyText(saved.password)) passwordInput.value = saved.password;
  }
  if (settingsRead) {
    const lang = pickLanguage(settings);
    markLanguage(lang);
    applyLoginTranslations(lang);
  } else {
    applyLoginTranslations('en');
  }
  startupUpdate();
}

// The start-up update: before anyone signs in, an offered update is installed behind an overlay
// that keeps the form out of reach. It never locks the user out: a failed check, download or
// install gives the form back, and a version whose install was tried in the last 24 hours is not
// forced again (the attempt record in local storage says which and when).
const UPDATE_ATTEMPT_KEY = 'tarvik_startup_update_attempt';
const UPDATE_ATTEMPT_WINDOW_MS = 24 * 3600 * 1000;
const STARTUP_UPDATE_WATCHDOG_MS = 150000;
const startupUpdateOverlay = byId('startupUpdateOverlay');

function readUpdateAttempt() {
  return JSON.parse(localStorage.getItem(UPDATE_ATTEMPT_KEY) ?? 'null');
}

function sameVersionAttemptedRecently(version) {
  try {
    const record = readUpdateAttempt();
    return record !== null && typeof record === 'object' && record.version === version &&
      Date.now() - record.at < UPDATE_ATTEMPT_WINDOW_MS;
  } catch (_) {
    return false;
  }
}

function setStartupOverlay(visible) {
  startupUpdateOverlay.style.display = visible ? 'flex' : 'none';
  const page = byId('app');
  if (visible) {
    page.setAttribute('inert', '');
    try { document.activeElement?.blur(); } catch (_) { /* nothing focused */ }
    startupUpdateOverlay.focus();
  } else {
    page.removeAttribute('inert');
  }
}

async function startupUpdate() {
  if (!invoke || signin.startupUpdateTried) return;
  setStartupUpdateTried(true);
  const t = LOGIN_TRANSLATIONS[signin.currentLoginLang] || LOGIN_TRANSLATIONS.en;
  const giveUp = () => {
    setUpdating(false);
    setStartupOverlay(false);
    setLoginStatus(t.updateFailed, 'error');
  };
  // A record of the version now running means that update went through: forget it.
  try {
    const running = await invoke('get_app_version');
    const record = readUpdateAttempt();
    if (running && record && record.version === running) localStorage.removeItem(UPDATE_ATTEMPT_KEY);
  } catch (error) {
    logFailure('signin', 'checking the last update attempt')(error);  // the record is kept
  }

  let offer;
  try {
    offer = await invoke('update_check', { timeoutSecs: 8 });
  } catch (_) {
    if (!signin.loginStarted) setLoginStatus(t.updateCheckFailed, '');
    return;
  }
  if (!offer || !offer.version || signin.loginStarted) return;
  const version = offer.version;
  if (sameVersionAttemptedRecently(version)) return;
  // Without a record that sticks, a failing install could trap the user at every start: no
  // record, no forced update.
  try {
    localStorage.setItem(UPDATE_ATTEMPT_KEY, JSON.stringify({ version, at: Date.now() }));
  } catch (error) {
    logFailure('signin', 'recording the update attempt')(error);
    return;
  }
  if (!sameVersionAttemptedRecently(version)) return;

  byId('startupUpdateTitle').textContent = t.updatingTitle;
  byId('startupUpdateMessage').textContent = t.updatingTo.replace('{v}', version);
  byId('startupUpdateHint').textContent = t.updatingHint;
  setUpdating(true);
  setStartupOverlay(true);

  const install = invoke('update_install', { downloadTimeoutSecs: 120 });
  const WATCHDOG = {};
  let timer = null;
  const watchdog = new Promise((resolve) => { timer = setTimeout(() => resolve(WATCHDOG), STARTUP_UPDATE_WATCHDOG_MS); });
  let outcome;
  try {
    outcome = await Promise.race([install.then(() => null, () => 'failed'), watchdog]);
  } finally {
    clearTimeout(timer);
  }
  if (outcome === 'failed') {
    giveUp();
    return;
  }
  if (outcome !== WATCHDOG) return;  // the program ended for the new version
  let answer = 'cancelled';
  try {
    answer = await invoke('update_cancel');
  } catch (error) {
    logFailure('signin', 'update_cancel')(error);  // treated as cancelled
  }
  if (answer === 'too_late') {
    // The new version is being put in place; the program bounds that step.
    try {
      await install;
    } catch (_) {
      giveUp();
    }
    return;
  }
  // Cancelled: the form comes back below.
  install.catch(() => { /* the install was cancelled above: its failure is the expected end */ });
  giveUp();
}
