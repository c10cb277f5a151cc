// E-mail sign-in.
import { logFailure } from '../../lib/diagnostics.mjs';
import { errorText, loginArgs, loginOutcome, outdatedBox, safeHref } from '../../lib/signin-rules.mjs';
import {
  DEFAULT_SERVER, appVersionText, byId, invoke, loginBtn, passwordInput, setLoginStarted, setLoginStatus,
  setUpdateBoxTarget, signin, texts, updateBoxDownload, updateBoxOverlay, usernameInput,
} from './state.js';

export async function onLoginClick() {
  if (!invoke || signin.updating) return;
  setLoginStarted(true);
  const t = texts();
  const username = usernameInput.value.trim();
  const password = passwordInput.value;
  if (!username || !password) {
    setLoginStatus(t.usernamePasswordRequired, 'error');
    return;
  }
  setLoginStatus('', '');
  const caption = loginBtn.textContent;
  loginBtn.textContent = t.loggingIn;
  loginBtn.disabled = true;
  try {
    const version = await appVersionText();
    const outcome = loginOutcome(await invoke('login', loginArgs(DEFAULT_SERVER, username, password, version)));
    if (outcome.kind === 'success') {
      await invoke('set_app_cache', { payload: { saved_username: username, saved_password: password } }).catch(logFailure('signin', 'saving the sign-in'));
      await invoke('open_main_window', { sessionId: outcome.sessionId, username });
    } else if (outcome.kind === 'outdated') {
      showOutdatedBox(outdatedBox(outcome, t));
    } else {
      setLoginStatus(outcome.message || t.loginFailed, 'error');
    }
  } catch (error) {
    setLoginStatus(errorText(error, t.loginFailed), 'error');
  } finally {
    loginBtn.disabled = false;
    loginBtn.textContent = caption;
  }
}

export function onCredentialKeydown(event) {
  if (event.key !== 'Enter') return;
  if (usernameInput.value.trim() && passwordInput.value) {
    event.preventDefault();
    loginBtn.click();
  }
}

function showOutdatedBox(box) {
  byId('updateBoxTitle').textContent = box.title;
  byId('updateBoxMessage').textContent = box.message;
  updateBoxDownload.textContent = box.linkText;
  setUpdateBoxTarget(box.target);
  updateBoxDownload.setAttribute('href', safeHref(box.target));
  updateBoxOverlay.hidden = false;
}
