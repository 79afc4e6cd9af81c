// Open with Brantle: a link's menu item that hands the link to Brantle. Through Brantle's native-messaging host
// when it is installed for this browser; otherwise through Brantle's own URL scheme, which the desktop hands to the
// running Brantle.
//
// Brantle rewrites its scheme below when it exports this folder: the scheme must only ever appear right after a
// double quote, as in "brantle://.

const MENU_ID = "open-with-brantle";
const NATIVE_HOST = "com.gantrix.brantle";
const OPEN_PREFIX = "brantle://open?url=";
const HANDED_SCHEMES = ["http:", "https:", "mailto:"];
// how long a connected host has to refuse before the link counts as handed over
const HOST_GRACE_MS = 1500;

const encoder = new TextEncoder();

// The link with every character that is no letter, mark or number, nor "-", ".", "_" or "~", written as its UTF-8
// bytes in %XX form, as Brantle reads it.
function encodeLink(text) {
  let out = "";
  for (const ch of text) {
    if (/^[\p{L}\p{M}\p{N}._~-]$/u.test(ch)) {
      out += ch;
      continue;
    }
    for (const byte of encoder.encode(ch)) {
      out += "%" + byte.toString(16).toUpperCase().padStart(2, "0");
    }
  }
  return out;
}

function mayHandOff(link) {
  try {
    return HANDED_SCHEMES.includes(new URL(link).protocol.toLowerCase());
  } catch (error) {
    return false;
  }
}

function openThroughScheme(link, tab) {
  const url = OPEN_PREFIX + encodeLink(link) + "&from=extension";
  // the tab stays on its page: the browser gives a link of another scheme to the desktop
  if (tab && tab.id !== undefined && tab.id >= 0) {
    chrome.tabs.update(tab.id, { url });
  } else {
    chrome.tabs.update({ url });
  }
}

function handOff(link, tab) {
  let settled = false;
  let port;
  try {
    port = chrome.runtime.connectNative(NATIVE_HOST);
  } catch (error) {
    openThroughScheme(link, tab);
    return;
  }
  port.onDisconnect.addListener(() => {
    // reading the error keeps the browser from logging it as unchecked
    void chrome.runtime.lastError;
    if (!settled) {
      // the host is not installed, or may not serve this extension
      settled = true;
      openThroughScheme(link, tab);
    }
  });
  port.postMessage({ url: link });
  setTimeout(() => {
    if (!settled) {
      settled = true;
      // the host reads until its input closes, then quits
      port.disconnect();
    }
  }, HOST_GRACE_MS);
}

function addMenu() {
  chrome.contextMenus.removeAll(() => {
    chrome.contextMenus.create({ id: MENU_ID, title: "Open with Brantle", contexts: ["link"] });
  });
}

chrome.runtime.onInstalled.addListener(addMenu);
chrome.runtime.onStartup.addListener(addMenu);

chrome.contextMenus.onClicked.addListener((info, tab) => {
  if (info.menuItemId === MENU_ID && info.linkUrl && mayHandOff(info.linkUrl)) {
    handOff(info.linkUrl, tab);
  }
});
