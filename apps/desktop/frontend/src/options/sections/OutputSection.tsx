import { t } from "../../i18n/messages";
import { OptionSection } from "../../kit";

export const OutputSection = () => <OptionSection title={t("options.section.output")} />;
