export { SettingsScreen } from "./SettingsScreen";
export { SettingsRow, SettingsSection } from "./parts";
