/*
 * Builds the wizard's list reader from the functions polling also uses.
 */
#include "wizard/article_list_reader.h"

namespace tallivo {

ArticleListReader FileArticleListReader() {
    return {ReadListFile, FindListColumns};
}

}  // namespace tallivo
