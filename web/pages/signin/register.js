// Account creation.
import { logFailure } from '../../lib/diagnostics.mjs';
import {
  MIN_PASSWORD_LENGTH, errorText, loginArgs, loginOutcome, passwordHintShown, registerOutcome,
} from '../../lib/signin-rules.mjs';
import {
  DEFAULT_SERVER, appVersionText, fitViewWindow, invoke, postService, regEmail, regPassword, regPasswordError,
  registerBtn, registerView, setLoginStarted, setLoginStatus, setRegisterStatus, showEmailView, signin, texts,
  usernameInput,
} from './state.js';

export function onRegPasswordInput() {
  const shown = passwordHintShown(regPassword.value);
  if (regPasswordError.hidden === !shown) return;
  regPasswordError.hidden = !shown;
  fitViewWindow(registerView);
}

export async function onRegisterClick() {
  if (!invoke || signin.updating) return;
  setLoginStarted(true);
  const t = texts();
  const email = regEmail.value.trim();
  const password = regPassword.value;
  if (!email || !password) {
    setRegisterStatus(t.emailPasswordRequired, 'error');
    return;
  }
  if (password.length < MIN_PASSWORD_LENGTH) {
    regPasswordError.hidden = false;
    fitViewWindow(registerView);
    return;
  }
  setRegisterStatus('', '');
  const caption = registerBtn.textContent;
  registerBtn.textContent = t.creatingAccount;
  registerBtn.disabled = true;
  try {
    const outcome = registerOutcome(await postService('/api/register', { username: email, password, email }));
    if (outcome.kind !== 'created') {
      setRegisterStatus(outcome.message || t.registrationFailed, 'error');
      return;
    }
    const version = await appVersionText();
    const signIn = loginOutcome(await invoke('login', loginArgs(DEFAULT_SERVER, email, password, version)));
    if (signIn.kind === 'success') {
      await invoke('set_app_cache', { payload: { saved_username: email, saved_password: password } }).catch(logFailure('signin', 'saving the sign-in'));
      await invoke('open_main_window', { sessionId: signIn.sessionId, username: email });
    } else {
      showEmailView(false);
      usernameInput.value = email;
      setLoginStatus(t.loginFailed, 'error');
    }
  } catch (error) {
    setRegisterStatus(errorText(error, t.registrationFailed), 'error');
  } finally {
    registerBtn.disabled = false;
    registerBtn.textContent = caption;
  }
}
