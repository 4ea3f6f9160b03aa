import { t } from "../../i18n/messages";
import { OptionSection } from "../../kit";

export const TextSection = (_: { codeColours?: boolean }) => <OptionSection title={t("options.section.text")} />;
