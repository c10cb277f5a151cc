// Wires the page up and starts it.
import { logFailure } from '../../lib/diagnostics.mjs';
import { LANGUAGES } from '../../lib/signin-rules.mjs';
import { onCredentialKeydown, onLoginClick } from './email-login.js';
import { onSsoLoginClick } from './partner-sign-on.js';
import { onRegPasswordInput, onRegisterClick } from './register.js';
import { loadSavedState } from './startup-update.js';
import {
  appVersionText, applyLoginTranslations, backBtn, byId, fitViewWindow, invoke, loginBtn, markLanguage, openLink,
  pageWindow, passwordInput, regPassword, registerBtn, registerView, setLoginStatus, showEmailView, showRegisterView,
  showSsoView, signin, updateBoxDownload, usernameInput,
} from './state.js';

function preventThen(action) {
  return (event) => {
    event.preventDefault();
    action();
  };
}

function start() {
  if (!invoke) {
    setLoginStatus('The program interface is not loaded. Open this page from within Tarvik Skelmar.', 'error');
    return;
  }
  byId('closeBtn').addEventListener('click', () => { invoke('close_window').catch(logFailure('signin', 'close_window')); });
  byId('dragRegion').addEventListener('mousedown', (event) => {
    if (event.button === 0 && pageWindow) pageWindow.startDragging().catch(logFailure('signin', 'window dragging'));
  });
  byId('emailToggleBtn').addEventListener('click', () => showEmailView(true));
  backBtn.addEventListener('click', showSsoView);
  byId('linkSignIn').addEventListener('click', preventThen(showSsoView));
  byId('linkRegister').addEventListener('click', preventThen(showRegisterView));
  byId('linkForgot').addEventListener('click', preventThen(() => openLink('/forgot-password')));

  loadSavedState();

  loginBtn.addEventListener('click', onLoginClick);
  usernameInput.addEventListener('keydown', onCredentialKeydown);
  passwordInput.addEventListener('keydown', onCredentialKeydown);
  updateBoxDownload.addEventListener('click', (event) => {
    event.preventDefault();
    if (signin.updateBoxTarget !== '#') invoke('open_url', { url: signin.updateBoxTarget }).catch(logFailure('signin', 'open_url'));
  });

  appVersionText().then((version) => {
    if (!version) return;
    for (const chip of document.querySelectorAll('.version-label')) chip.textContent = version;
  });

  for (const provider of [{ slug: 'brenlow', btn: byId('oauthBtn') }, { slug: 'pelvinor', btn: byId('pelvinorBtn') }]) {
    provider.btn.addEventListener('click', () => onSsoLoginClick(provider));
  }
  regPassword.addEventListener('input', onRegPasswordInput);
  registerBtn.addEventListener('click', onRegisterClick);
  // The carried font swaps in when it has loaded, and its lines are shorter than the fallback's:
  // a window fitted before that would keep the fallback's height.
  document.fonts.addEventListener('loadingdone', () => fitViewWindow(registerView));

  for (const btn of document.querySelectorAll('.lang-btn')) {
    btn.addEventListener('click', () => {
      const lang = btn.dataset.lang;
      markLanguage(lang);
      if (!LANGUAGES.includes(lang)) return;
      applyLoginTranslations(lang);
      fitViewWindow(registerView);
      invoke('set_app_cache', { payload: { language: lang } }).catch(logFailure('signin', 'saving the language'));
    });
  }
}

start();
