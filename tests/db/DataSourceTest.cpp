/*
 * Counts the signals a DataSource sends while a dataset on a live PostgreSQL server is bound,
 * opened, moved, refreshed, closed and destroyed.
 */
#include "db/DataSource.h"

#include "ServerTest.h"

namespace {

class DataSourceTest : public ServerTest {
protected:
    DataSourceTest()
        : ServerTest("QUARVEL_PG", db::ServerType::PostgreSql)
    {
    }
};

// The views follow one notification: every move, open, close, refresh and change of dataset.
TEST_F(DataSourceTest, NotifiesEveryChangeTheViewsShow)
{
    auto connection = connect(server_.remote);
    db::Connection& conn = *connection;

    db::DataSource source;
    int changes = 0;
    std::vector<db::Dataset*> bound;
    QObject::connect(&source, &db::DataSource::dataChange, [&] { ++changes; });
    QObject::connect(&source, &db::DataSource::datasetChanged, [&](db::Dataset* d) { bound.push_back(d); });

    auto ds = std::make_unique<db::Dataset>(conn);
    source.setDataset(ds.get());
    EXPECT_EQ(source.dataset(), ds.get());
    EXPECT_EQ(changes, 1);

    ds->setSql("SELECT generate_series(1, 3)");
    ds->open(); // opened, current record set
    EXPECT_GE(changes, 2);
    int before = changes;
    ds->next();
    // A step to the next row must signal exactly once; open, refresh and close may signal more
    // often, so their checks ask only for growth.
    EXPECT_EQ(changes, before + 1);
    before = changes;
    ds->refresh();
    EXPECT_GT(changes, before);
    before = changes;
    ds->close();
    EXPECT_GT(changes, before);

    before = changes;
    // Destroys the dataset while still bound, so the source must let go of its pointer by itself.
    ds.reset();
    EXPECT_EQ(source.dataset(), nullptr);
    EXPECT_GT(changes, before);
    // One entry from setDataset, one from the destruction; asserted because bound[1] is read next.
    ASSERT_EQ(bound.size(), 2u);
    EXPECT_EQ(bound[1], nullptr);
}

} // namespace
