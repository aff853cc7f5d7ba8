#include "scenes/menu_player_card.h"

#include <string>

#include "engine/render/text.h"
#include "player/db_manager.h"

namespace kolvant {

void MenuPlayerCard::OnEnable() {
    Refresh();
}

void MenuPlayerCard::Update() {
    Refresh();
}

void MenuPlayerCard::Refresh() {
    const DBManager* db = DBManager::Instance();
    if (!db) return;
    // Cheap to compare each frame; a change of name or coins shows at once.
    if (playerName && !db->userName.empty() && playerName->text != db->userName)
        playerName->SetText(db->userName);
    const std::string coins = std::to_string(db->money);
    if (money && money->text != coins) money->SetText(coins);
}

}  // namespace kolvant
