/*
 * Fills the RecordForm texts that the category forms share: the object name prefix, the name
 * field's label, hint, icon and required message, the description hint and the status texts.
 */
#pragma once

#include "screens/categories/record_form.h"

// The texts both category forms share.
inline RecordForm::Texts categoryFormTexts() {
    // Title, banner and save texts are left empty here. Each form sets its own, as the edit
    // screen's editTexts does.
    RecordForm::Texts t;
    t.objectPrefix = QStringLiteral("category");
    t.nameLabel = QStringLiteral("Nome da Categoria *");
    t.nameHint = QStringLiteral("Ex: Eletrônicos, Roupas, Alimentação...");
    t.nameIcon = QStringLiteral("label");
    t.nameRequired = QStringLiteral("Nome da categoria é obrigatório");
    t.descriptionHint = QStringLiteral("Descreva o tipo de produtos desta categoria...");
    t.statusHeading = QStringLiteral("Status da Categoria");
    t.statusOn = QStringLiteral("Categoria ativa - disponível para uso");
    t.statusOff = QStringLiteral("Categoria inativa - não aparecerá nas opções");
    return t;
}
