export { HomeScreen, useHomePasteKeys } from "./HomeScreen";
export { crashQuery, rightClickQuery, setRightClick } from "./queries";
