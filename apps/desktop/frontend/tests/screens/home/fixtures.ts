// Views that Home and Settings share, in the back end's shapes.
import type { LanguageView, RightClickView } from "../../../src/bindings";

export const languageView = (over: Partial<LanguageView> = {}): LanguageView => ({
  setting: "System",
  lang: "en",
  chosen: true,
  system: "en",
  pseudo: false,
  ...over,
});

export const rightClickView = (over: Partial<RightClickView> = {}): RightClickView => ({
  supported: true,
  mechanism: "Registry",
  ask_consent: false,
  enabled: false,
  extensions: [".md", ".txt"],
  placement: null,
  ...over,
});
