// Partner sign-on.
import { errorText, initiateOutcome, nonEmptyText, pollPartnerSignOn } from '../../lib/signin-rules.mjs';
import { invoke, postService, setLoginStarted, setLoginStatus, signin, texts } from './state.js';

export async function onSsoLoginClick(provider) {
  if (!invoke || signin.updating) return;
  setLoginStarted(true);
  const t = texts();
  const label = provider.btn.querySelector('.oauth-pill-label');
  const caption = label.textContent;
  provider.btn.disabled = true;
  label.textContent = t.loggingIn;
  setLoginStatus('', '');
  try {
    let machineId = '';
    try {
      machineId = nonEmptyText(await invoke('get_machine_id'));
    } catch (_) { /* sent without it */ }
    const reply = await postService(`/api/sso/${provider.slug}/initiate`, machineId ? { machine_id: machineId } : {});
    const outcome = initiateOutcome(reply);
    if (outcome.kind === 'session') {
      await invoke('open_main_window', { sessionId: outcome.sessionId, username: outcome.username });
    } else if (outcome.kind === 'browser') {
      await invoke('open_url', { url: outcome.authUrl });
      setLoginStatus(t.oauthOpenBrowser, '');
      waitForPartnerSignOn(provider.slug, outcome.state, t);
    } else {
      setLoginStatus(outcome.message || t.loginFailed, 'error');
    }
  } catch (error) {
    setLoginStatus(errorText(error, t.loginFailed), 'error');
  } finally {
    provider.btn.disabled = false;
    label.textContent = caption;
  }
}

// Runs in the background after the browser was opened; the button is usable again meanwhile.
async function waitForPartnerSignOn(slug, state, t) {
  const result = await pollPartnerSignOn({
    poll: () => postService(`/api/sso/${slug}`, { state }),
    wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  });
  if (result.kind !== 'session') {
    setLoginStatus(t.loginFailed, 'error');
    return;
  }
  try {
    await invoke('open_main_window', { sessionId: result.sessionId, username: result.username });
  } catch (error) {
    setLoginStatus(errorText(error, t.loginFailed), 'error');
  }
}
