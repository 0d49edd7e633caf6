-- The demo database behind the ODBC data source "Quarvel Demo": a small shop with its
-- customers, products, orders and order lines. scripts/run.d/demo-data-source builds it with
-- sqlite3. The rows come from fixed formulas, so every build holds the same data.
-- Raise user_version when the content changes: an older demo file is then built again.
PRAGMA user_version = 1;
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

-- Word lists for the generated rows, numbered from 0.
CREATE TEMP TABLE first_names (n INTEGER PRIMARY KEY, word TEXT);
INSERT INTO first_names (word) VALUES
    ('Anna'), ('Ben'), ('Clara'), ('David'), ('Elena'), ('Felix'), ('Greta'), ('Hugo'), ('Ines'), ('Jonas'),
    ('Karin'), ('Lukas'), ('Maria'), ('Nils'), ('Olga'), ('Paul'), ('Rosa'), ('Simon'), ('Tanja'), ('Uwe'),
    ('Vera'), ('Walter'), ('Yvonne'), ('Zoran'), ('Alice'), ('Bruno'), ('Carla'), ('Dario'), ('Emma'), ('Frank'),
    ('Gina'), ('Henrik'), ('Ida'), ('Jakob'), ('Lea'), ('Marek'), ('Nora'), ('Oskar'), ('Petra'), ('Rafael');
UPDATE first_names SET n = n - 1;
CREATE TEMP TABLE last_names (n INTEGER PRIMARY KEY, word TEXT);
INSERT INTO last_names (word) VALUES
    ('Novak'), ('Schmidt'), ('Rossi'), ('Dubois'), ('Jensen'), ('Kowalski'), ('Horvat'), ('Berg'), ('Moreau'),
    ('Fischer'), ('Ricci'), ('Nielsen'), ('Varga'), ('Lindqvist'), ('Martin'), ('Weber'), ('Costa'), ('Petrov'),
    ('Hansen'), ('Bauer'), ('Silva'), ('Kovac'), ('Laurent'), ('Meyer'), ('Russo'), ('Olsen'), ('Szabo'),
    ('Wagner'), ('Ferrari'), ('Lambert'), ('Keller'), ('Marino'), ('Dvorak'), ('Holm'), ('Roux'), ('Vogel'),
    ('Greco'), ('Lund'), ('Farkas'), ('Brandt');
UPDATE last_names SET n = n - 1;
CREATE TEMP TABLE cities (n INTEGER PRIMARY KEY, city TEXT, country TEXT);
INSERT INTO cities (city, country) VALUES
    ('Vienna', 'Austria'), ('Graz', 'Austria'), ('Prague', 'Czechia'), ('Brno', 'Czechia'),
    ('Berlin', 'Germany'), ('Hamburg', 'Germany'), ('Munich', 'Germany'), ('Leipzig', 'Germany'),
    ('Copenhagen', 'Denmark'), ('Aarhus', 'Denmark'), ('Milan', 'Italy'), ('Turin', 'Italy'),
    ('Lyon', 'France'), ('Lille', 'France'), ('Krakow', 'Poland'), ('Gdansk', 'Poland'),
    ('Budapest', 'Hungary'), ('Zagreb', 'Croatia'), ('Stockholm', 'Sweden'), ('Porto', 'Portugal');
UPDATE cities SET n = n - 1;
CREATE TEMP TABLE product_words (n INTEGER PRIMARY KEY, noun TEXT, category TEXT, base_price NUMERIC);
INSERT INTO product_words (noun, category, base_price) VALUES
    ('Teapot', 'Kitchen', 18.50), ('Cutting Board', 'Kitchen', 12.00), ('Desk Lamp', 'Home', 34.90),
    ('Notebook', 'Office', 4.20), ('Backpack', 'Travel', 49.00), ('Water Bottle', 'Travel', 15.75),
    ('Blanket', 'Home', 39.00), ('Pen Set', 'Office', 9.80), ('Coffee Mug', 'Kitchen', 7.40),
    ('Plant Pot', 'Garden', 11.30);
UPDATE product_words SET n = n - 1;
CREATE TEMP TABLE product_styles (n INTEGER PRIMARY KEY, word TEXT, factor NUMERIC);
INSERT INTO product_styles (word, factor) VALUES
    ('Classic', 1.00), ('Compact', 0.85), ('Deluxe', 1.60), ('Eco', 1.10), ('Nordic', 1.25), ('Retro', 1.15),
    ('Slim', 0.95), ('Travel', 0.90), ('Urban', 1.05), ('Vintage', 1.35), ('Bold', 1.20), ('Soft', 1.00);
UPDATE product_styles SET n = n - 1;

-- 600 customers.
WITH RECURSIVE k(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM k WHERE id < 600)
INSERT INTO customers (id, name, email, city, country, joined)
SELECT k.id, f.word || ' ' || l.word,
       lower(f.word || '.' || l.word) || k.id || '@example.com',
       c.city, c.country, date('2019-01-01', '+' || ((k.id * 37) % 1800) || ' days')
FROM k
JOIN first_names f ON f.n = (k.id * 7) % 40
JOIN last_names l ON l.n = (k.id * 13 + k.id / 40) % 40
JOIN cities c ON c.n = (k.id * 11) % 20;

-- 120 products: every style of every item.
INSERT INTO products (id, name, category, unit_price, in_stock)
SELECT s.n * 10 + w.n + 1, s.word || ' ' || w.noun, w.category,
       round(w.base_price * s.factor, 2), ((s.n * 10 + w.n) * 47) % 250
FROM product_styles s CROSS JOIN product_words w;

-- 3000 orders over three years; the last ones are still open, every 23rd was cancelled.
WITH RECURSIVE k(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM k WHERE id < 3000)
INSERT INTO orders (id, customer_id, ordered_at, status)
SELECT id, 1 + (id * 7919) % 600, date('2022-01-01', '+' || (id * 1095 / 3000) || ' days'),
       CASE WHEN id > 2950 THEN 'open' WHEN id % 23 = 0 THEN 'cancelled' ELSE 'shipped' END
FROM k;

-- One to five lines per order, at the product's price.
WITH RECURSIVE n(line_no) AS (SELECT 1 UNION ALL SELECT line_no + 1 FROM n WHERE line_no < 5)
INSERT INTO order_lines (order_id, line_no, product_id, quantity, unit_price)
SELECT o.id, n.line_no, p.id, 1 + (o.id + n.line_no * 7) % 6, p.unit_price
FROM orders o
JOIN n ON n.line_no <= 1 + (o.id * 31) % 5
JOIN products p ON p.id = 1 + (o.id * 17 + n.line_no * 29) % 120;

CREATE VIEW order_totals AS
SELECT o.id AS order_id, c.name AS customer, o.ordered_at, o.status,
       count(*) AS lines, round(sum(l.quantity * l.unit_price), 2) AS total
FROM orders o
JOIN customers c ON c.id = o.customer_id
JOIN order_lines l ON l.order_id = o.id
GROUP BY o.id, c.name, o.ordered_at, o.status;

COMMIT;
