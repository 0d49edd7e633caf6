-- The demo database behind the ODBC data source "Quarvel Demo": a small shop with its
-- customers, products, orders and order lines. scripts/run.d/demo-data-source builds it with
-- sqlite3. Every choice comes from one fixed pseudo-random sequence (a Lehmer generator with a
-- fixed seed, integer arithmetic only), so every build holds the same data.
-- Raise user_version when the content changes: an older demo file is then built again.
PRAGMA user_version = 2;
PRAGMA foreign_keys = ON;

BEGIN;

CREATE TABLE customers (
    id INTEGER PRIMARY KEY,
    name VARCHAR(60) NOT NULL,
    email VARCHAR(80) NOT NULL UNIQUE,
    city VARCHAR(40) NOT NULL,
    country VARCHAR(40) NOT NULL,
    joined DATE NOT NULL
);

CREATE TABLE products (
    id INTEGER PRIMARY KEY,
    name VARCHAR(60) NOT NULL UNIQUE,
    category VARCHAR(30) NOT NULL,
    unit_price NUMERIC(10, 2) NOT NULL,
    in_stock INTEGER NOT NULL
);

CREATE TABLE orders (
    id INTEGER PRIMARY KEY,
    customer_id INTEGER NOT NULL REFERENCES customers (id),
    ordered_at DATE NOT NULL,
    status VARCHAR(12) NOT NULL CHECK (status IN ('open', 'shipped', 'cancelled'))
);

CREATE TABLE order_lines (
    order_id INTEGER NOT NULL REFERENCES orders (id),
    line_no INTEGER NOT NULL,
    product_id INTEGER NOT NULL REFERENCES products (id),
    quantity INTEGER NOT NULL CHECK (quantity > 0),
    unit_price NUMERIC(10, 2) NOT NULL,
    PRIMARY KEY (order_id, line_no)
);

CREATE INDEX orders_by_customer ON orders (customer_id);
CREATE INDEX order_lines_by_product ON order_lines (product_id);

-- The pseudo-random sequence: u(i) = x / 2147483647 lies in (0, 1). Each kind of row reads its
-- own stretch of it (customers from 0, products from 10000, orders from 20000, order lines
-- from 40000), so a change to one kind leaves the others as they were.
CREATE TEMP TABLE rnd (i INTEGER PRIMARY KEY, u REAL NOT NULL);
WITH RECURSIVE s(i, x) AS (
    SELECT 0, 48271 * 20240917 % 2147483647
    UNION ALL SELECT i + 1, x * 48271 % 2147483647 FROM s WHERE i < 129999)
INSERT INTO rnd SELECT i, x / 2147483647.0 FROM s;

-- Word lists, numbered from 0.
CREATE TEMP TABLE first_names (n INTEGER PRIMARY KEY, word TEXT);
INSERT INTO first_names (word) VALUES
    ('Anna'), ('Ben'), ('Clara'), ('David'), ('Elena'), ('Felix'), ('Greta'), ('Hugo'), ('Ines'), ('Jonas'),
    ('Karin'), ('Lukas'), ('Maria'), ('Nils'), ('Olga'), ('Paul'), ('Rosa'), ('Simon'), ('Tanja'), ('Tomas'),
    ('Vera'), ('Walter'), ('Yvonne'), ('Zoran'), ('Alice'), ('Bruno'), ('Carla'), ('Dario'), ('Emma'), ('Frank'),
    ('Gina'), ('Henrik'), ('Ida'), ('Jakob'), ('Lea'), ('Marek'), ('Nora'), ('Oskar'), ('Petra'), ('Rafael'),
    ('Sofia'), ('Mateo'), ('Hanna'), ('Erik'), ('Julia'), ('Luca'), ('Marta'), ('Pieter'), ('Agnes'), ('Viktor'),
    ('Lotte'), ('Milan'), ('Irene'), ('Stefan'), ('Chiara'), ('Anders'), ('Zofia'), ('Jan'), ('Ewa'), ('Marco'),
    ('Freya'), ('Tobias'), ('Helena'), ('Adam'), ('Klara'), ('Leon'), ('Sara'), ('Martin'), ('Noemi'), ('Kasper');
UPDATE first_names SET n = n - 1;
CREATE TEMP TABLE last_names (n INTEGER PRIMARY KEY, word TEXT);
INSERT INTO last_names (word) VALUES
    ('Novak'), ('Schmidt'), ('Rossi'), ('Dubois'), ('Jensen'), ('Kowalski'), ('Horvat'), ('Berg'), ('Moreau'),
    ('Fischer'), ('Ricci'), ('Nielsen'), ('Varga'), ('Lindqvist'), ('Martin'), ('Weber'), ('Costa'), ('Petrov'),
    ('Hansen'), ('Bauer'), ('Silva'), ('Kovac'), ('Laurent'), ('Meyer'), ('Russo'), ('Olsen'), ('Szabo'),
    ('Wagner'), ('Ferrari'), ('Lambert'), ('Keller'), ('Marino'), ('Dvorak'), ('Holm'), ('Roux'), ('Vogel'),
    ('Greco'), ('Lund'), ('Farkas'), ('Brandt'), ('de Vries'), ('Janssen'), ('Peeters'), ('Nowak'), ('Wojcik'),
    ('Eriksson'), ('Karlsson'), ('Virtanen'), ('Korhonen'), ('Santos'), ('Pereira'), ('Garcia'), ('Lopez'),
    ('Fernandez'), ('Murphy'), ('Byrne'), ('Walsh'), ('Huber'), ('Gruber'), ('Steiner'), ('Popescu'), ('Ionescu'),
    ('Kral'), ('Marek'), ('Bianchi'), ('Colombo'), ('Lefebvre'), ('Girard'), ('Andersen'), ('Mikkelsen');
UPDATE last_names SET n = n - 1;
-- Cities with a weight (roughly how many customers live there) and the weights' running sum.
CREATE TEMP TABLE cities (n INTEGER PRIMARY KEY, city TEXT, country TEXT, weight INTEGER, upto INTEGER);
INSERT INTO cities (city, country, weight) VALUES
    ('Vienna', 'Austria', 19), ('Graz', 'Austria', 3), ('Linz', 'Austria', 2), ('Prague', 'Czechia', 13),
    ('Brno', 'Czechia', 4), ('Berlin', 'Germany', 36), ('Hamburg', 'Germany', 18), ('Munich', 'Germany', 15),
    ('Cologne', 'Germany', 11), ('Leipzig', 'Germany', 6), ('Copenhagen', 'Denmark', 13), ('Aarhus', 'Denmark', 3),
    ('Milan', 'Italy', 14), ('Turin', 'Italy', 9), ('Bologna', 'Italy', 4), ('Lyon', 'France', 5),
    ('Lille', 'France', 2), ('Krakow', 'Poland', 8), ('Gdansk', 'Poland', 5), ('Warsaw', 'Poland', 18),
    ('Budapest', 'Hungary', 17), ('Zagreb', 'Croatia', 8), ('Stockholm', 'Sweden', 10), ('Gothenburg', 'Sweden', 6),
    ('Porto', 'Portugal', 2), ('Lisbon', 'Portugal', 5), ('Amsterdam', 'Netherlands', 9),
    ('Utrecht', 'Netherlands', 4), ('Ghent', 'Belgium', 3), ('Dublin', 'Ireland', 6), ('Helsinki', 'Finland', 7),
    ('Ljubljana', 'Slovenia', 3);
UPDATE cities SET n = n - 1;
UPDATE cities SET upto = (SELECT sum(weight) FROM cities c WHERE c.n <= cities.n);
CREATE TEMP TABLE domains (n INTEGER PRIMARY KEY, domain TEXT);
INSERT INTO domains (domain) VALUES
    ('example.com'), ('example.net'), ('example.org'), ('mail.example'), ('post.example'), ('example.com'),
    ('inbox.example'), ('example.net');
UPDATE domains SET n = n - 1;
-- What the shop sells: an item, its category and its usual price.
CREATE TEMP TABLE items (n INTEGER PRIMARY KEY, noun TEXT, category TEXT, base_price REAL);
INSERT INTO items (noun, category, base_price) VALUES
    ('Teapot', 'Kitchen', 24.0), ('Cutting Board', 'Kitchen', 16.0), ('Coffee Mug', 'Kitchen', 8.5),
    ('Chef Knife', 'Kitchen', 59.0), ('Salad Bowl', 'Kitchen', 21.0), ('Espresso Maker', 'Kitchen', 89.0),
    ('Desk Lamp', 'Home', 39.0), ('Blanket', 'Home', 45.0), ('Cushion', 'Home', 18.0), ('Wall Clock', 'Home', 32.0),
    ('Candle Set', 'Home', 12.0), ('Floor Rug', 'Home', 129.0), ('Notebook', 'Office', 4.5), ('Pen Set', 'Office', 9.0),
    ('Desk Organizer', 'Office', 19.0), ('Office Chair', 'Office', 219.0), ('Backpack', 'Travel', 69.0),
    ('Water Bottle', 'Travel', 17.0), ('Travel Pillow', 'Travel', 22.0), ('Suitcase', 'Travel', 149.0),
    ('Toiletry Bag', 'Travel', 26.0), ('Plant Pot', 'Garden', 11.0), ('Watering Can', 'Garden', 19.0),
    ('Garden Gloves', 'Garden', 7.5), ('Bird Feeder', 'Garden', 23.0), ('Deck Chair', 'Garden', 79.0),
    ('Yoga Mat', 'Sport', 29.0), ('Dumbbell Pair', 'Sport', 44.0), ('Running Belt', 'Sport', 15.0),
    ('Bike Light', 'Sport', 27.0);
UPDATE items SET n = n - 1;
CREATE TEMP TABLE styles (n INTEGER PRIMARY KEY, word TEXT, factor REAL);
INSERT INTO styles (word, factor) VALUES
    ('Classic', 1.00), ('Compact', 0.85), ('Deluxe', 1.60), ('Eco', 1.10), ('Nordic', 1.25), ('Retro', 1.15),
    ('Slim', 0.95), ('Basic', 0.75), ('Urban', 1.05), ('Vintage', 1.35), ('Bold', 1.20), ('Soft', 1.00);
UPDATE styles SET n = n - 1;

-- 600 customers: a first and a last name, a city by its weight, an address at one of a few mail
-- domains (numbered when the same name is taken), a day they joined.
CREATE TEMP TABLE people AS
WITH RECURSIVE k(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM k WHERE id < 600)
SELECT k.id,
       (SELECT word FROM first_names WHERE n = CAST((SELECT u FROM rnd WHERE i = k.id * 5) * 70 AS INTEGER)) AS first,
       (SELECT word FROM last_names WHERE n = CAST((SELECT u FROM rnd WHERE i = k.id * 5 + 1) * 70 AS INTEGER)) AS last,
       CAST((SELECT u FROM rnd WHERE i = k.id * 5 + 2) * (SELECT sum(weight) FROM cities) AS INTEGER) AS place,
       (SELECT domain FROM domains WHERE n = CAST((SELECT u FROM rnd WHERE i = k.id * 5 + 3) * 8 AS INTEGER)) AS domain,
       CAST((SELECT u FROM rnd WHERE i = k.id * 5 + 4) * 2100 AS INTEGER) AS day
FROM k;
INSERT INTO customers (id, name, email, city, country, joined)
SELECT p.id, p.first || ' ' || p.last,
       replace(lower(p.first || '.' || p.last), ' ', '')
           || CASE WHEN p.nth > 1 THEN p.nth ELSE '' END || '@' || p.domain,
       c.city, c.country, date('2019-03-01', '+' || p.day || ' days')
FROM (SELECT *, row_number() OVER (PARTITION BY first, last, domain ORDER BY id) AS nth FROM people) p
JOIN cities c ON p.place < c.upto AND p.place >= c.upto - c.weight;

-- 120 products: four styles of each item, at the item's price in that style give or take 15 %,
-- ending in .49 or .99 (over 100: a multiple of 5 less a cent); a few sell far better than the rest.
CREATE TEMP TABLE offer AS
SELECT i.n AS item, s.n AS style, i.noun, i.category, i.base_price * s.factor AS price,
       row_number() OVER (PARTITION BY i.n ORDER BY (SELECT u FROM rnd WHERE i = 10000 + i.n * 12 + s.n)) AS pick
FROM items i CROSS JOIN styles s;
DELETE FROM offer WHERE pick > 4;
CREATE TEMP TABLE catalogue AS
SELECT row_number() OVER (ORDER BY category, noun, style) AS id, *,
       (SELECT u FROM rnd WHERE i = 11000 + item * 12 + style) AS u1,
       (SELECT u FROM rnd WHERE i = 12000 + item * 12 + style) AS u2,
       (SELECT u FROM rnd WHERE i = 13000 + item * 12 + style) AS u3
FROM offer;
UPDATE catalogue SET price = price * (0.85 + 0.3 * u1);
INSERT INTO products (id, name, category, unit_price, in_stock)
SELECT c.id, s.word || ' ' || c.noun, c.category,
       CASE WHEN c.price >= 100 THEN round(c.price / 5) * 5 - 0.01
            ELSE CAST(c.price AS INTEGER) + CASE WHEN c.price - CAST(c.price AS INTEGER) < 0.5 THEN 0.49 ELSE 0.99 END
       END,
       CASE WHEN c.u2 < 0.06 THEN 0 ELSE CAST(c.u2 * c.u2 * 400 AS INTEGER) + 3 END
FROM catalogue c JOIN styles s ON s.n = c.style;
-- How often each product is chosen, with the weights' running sum.
CREATE TEMP TABLE popularity AS
SELECT id AS product_id, 1 + CAST(u3 * u3 * u3 * 40 AS INTEGER) AS weight FROM catalogue;
CREATE TEMP TABLE popular AS
SELECT product_id, weight, sum(weight) OVER (ORDER BY product_id) AS upto FROM popularity;

-- 3000 orders from 2022 to 2024, more of them as the shop grows and in the weeks before
-- Christmas; numbered in the order they came in. Regular customers order often, some once.
CREATE TEMP TABLE drafts AS
WITH RECURSIVE k(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM k WHERE n < 2999)
SELECT n,
       (SELECT u FROM rnd WHERE i = 20000 + n * 6) AS season,
       (SELECT u FROM rnd WHERE i = 20000 + n * 6 + 1) AS u1,
       (SELECT u FROM rnd WHERE i = 20000 + n * 6 + 2) AS u2,
       (SELECT u FROM rnd WHERE i = 20000 + n * 6 + 3) AS u3,
       (SELECT u FROM rnd WHERE i = 20000 + n * 6 + 4) AS buyer,
       (SELECT u FROM rnd WHERE i = 20000 + n * 6 + 5) AS fate
FROM k;
CREATE TEMP TABLE regulars AS
SELECT row_number() OVER (ORDER BY (SELECT u FROM rnd WHERE i = 38000 + id)) - 1 AS rank, id
FROM customers;
INSERT INTO orders (id, customer_id, ordered_at, status)
SELECT row_number() OVER (ORDER BY day, n), customer_id, day,
       CASE WHEN day >= '2024-12-20' THEN 'open' WHEN fate < 0.035 THEN 'cancelled' ELSE 'shipped' END
FROM (SELECT d.n, d.fate,
             (SELECT id FROM regulars WHERE rank = CAST(d.buyer * (0.35 + 0.65 * d.buyer) * 600 AS INTEGER)) AS customer_id,
             CASE WHEN d.season < 0.15
                  THEN date((2022 + CAST(d.u1 * 3 AS INTEGER)) || '-11-01', '+' || CAST(d.u2 * 53 AS INTEGER) || ' days')
                  ELSE date('2022-01-01', '+' || CAST(max(d.u2, d.u3) * 1096 AS INTEGER) || ' days')
             END AS day
      FROM drafts d);
-- Nobody orders before joining.
UPDATE customers SET joined = min(joined,
    date((SELECT min(ordered_at) FROM orders WHERE customer_id = customers.id),
         '-' || CAST((SELECT u FROM rnd WHERE i = 39000 + id) * 400 AS INTEGER) || ' days'))
WHERE id IN (SELECT customer_id FROM orders);

-- One to five lines an order (mostly one or two), each a different product chosen by its
-- popularity; cheap things go by the handful. Before July 2023 prices were about 7 % lower, and
-- now and then a line got 10 % off.
CREATE TEMP TABLE wanted AS
SELECT o.id AS order_id, o.ordered_at,
       CASE WHEN u.u < 0.24 THEN 1 WHEN u.u < 0.52 THEN 2 WHEN u.u < 0.75 THEN 3 WHEN u.u < 0.9 THEN 4 ELSE 5 END AS lines
FROM orders o JOIN rnd u ON u.i = 40000 + o.id;
CREATE TEMP TABLE candidates AS
WITH RECURSIVE d(draw) AS (SELECT 0 UNION ALL SELECT draw + 1 FROM d WHERE draw < 7)
SELECT w.order_id, d.draw,
       (SELECT p.product_id FROM popular p
        WHERE p.upto > CAST(r.u * (SELECT sum(weight) FROM popularity) AS INTEGER)
        ORDER BY p.upto LIMIT 1) AS product_id
FROM wanted w CROSS JOIN d JOIN rnd r ON r.i = 44000 + w.order_id * 8 + d.draw;
CREATE TEMP TABLE chosen AS
SELECT order_id, product_id, row_number() OVER (PARTITION BY order_id ORDER BY first_draw) AS line_no
FROM (SELECT order_id, product_id, min(draw) AS first_draw FROM candidates GROUP BY order_id, product_id);
INSERT INTO order_lines (order_id, line_no, product_id, quantity, unit_price)
SELECT c.order_id, c.line_no, c.product_id,
       CASE WHEN p.unit_price < 10 THEN 1 + CAST(q.u * q.u * 8 AS INTEGER)
            WHEN p.unit_price < 50 THEN 1 + CAST(q.u * q.u * q.u * 4 AS INTEGER)
            WHEN q.u > 0.9 THEN 2 ELSE 1 END,
       round((CASE WHEN w.ordered_at < '2023-07-01'
                   THEN CAST(p.unit_price * 0.93 AS INTEGER) + (p.unit_price - CAST(p.unit_price AS INTEGER))
                   ELSE p.unit_price END)
             * CASE WHEN off.u < 0.08 THEN 0.9 ELSE 1 END, 2)
FROM chosen c
JOIN wanted w ON w.order_id = c.order_id
JOIN products p ON p.id = c.product_id
JOIN rnd q ON q.i = 80000 + c.order_id * 8 + c.line_no
JOIN rnd off ON off.i = 110000 + c.order_id * 5 + c.line_no
WHERE c.line_no <= w.lines;

CREATE VIEW order_totals AS
SELECT o.id AS order_id, c.name AS customer, o.ordered_at, o.status,
       count(*) AS lines, round(sum(l.quantity * l.unit_price), 2) AS total
FROM orders o
JOIN customers c ON c.id = o.customer_id
JOIN order_lines l ON l.order_id = o.id
GROUP BY o.id, c.name, o.ordered_at, o.status;

COMMIT;
