-- a query
SELECT u.id, COUNT(*) AS n, 'it''s' AS s, 1.5e3
FROM users u
LEFT JOIN orders o ON o.user_id = u.id AND o.total > 100
WHERE u.name LIKE 'a%' /* block
comment */ AND u.created_at >= DATE '2024-01-01'
GROUP BY u.id HAVING COUNT(*) > 2 ORDER BY n DESC LIMIT 10;
CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL DEFAULT "x");
